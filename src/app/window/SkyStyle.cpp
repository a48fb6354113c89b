#include "SkyStyle.h"

#include "ErrorReport.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

const QString kSkyName = QStringLiteral("Sky");

QString carriedStyleSheet(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

SkyStyle::SkyStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(kSkyName);
}

QPalette SkyStyle::standardPalette() const
{
    const QColor sky(0xdc, 0xee, 0xfb);       // window and panels
    const QColor face(0xd2, 0xe8, 0xf9);      // button faces
    const QColor ink(0x14, 0x24, 0x33);       // text
    const QColor deep(0x2f, 0x86, 0xd6);      // selection
    const QColor faded(0x87, 0x9c, 0xae);     // disabled text

    QPalette p(face, sky);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf6, 0xfd));
    p.setColor(QPalette::Highlight, deep);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe9, 0xf4, 0xfd));
    p.setColor(QPalette::Mid, QColor(0x9d, 0xc3, 0xe3));
    p.setColor(QPalette::Dark, QColor(0x6f, 0x9c, 0xc4));
    p.setColor(QPalette::Shadow, QColor(0x3c, 0x5a, 0x75));
    p.setColor(QPalette::ToolTipBase, QColor(0xf4, 0xfa, 0xff));
    p.setColor(QPalette::ToolTipText, ink);
    p.setColor(QPalette::Link, deep);
    p.setColor(QPalette::PlaceholderText, faded);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded);
    p.setColor(QPalette::Disabled, QPalette::Base, sky);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xa9, 0xc4, 0xdb));
    return p;
}

void SkyStyle::polish(QPalette& palette)
{
    palette = standardPalette();
}

int SkyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                          const QWidget* widget) const
{
    switch (metric) {
    // The designed captions sit close to their boxes, as on Windows.
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 3;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QColor SkyStyle::scrollGrooveColor()
{
    return {0xe3, 0xee, 0xf8};
}

QColor SkyStyle::scrollHandleColor()
{
    return {0x8f, 0xb9, 0xe0};
}

void SkyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Fusion draws the handle lighter than its groove, from the button
    // colour: over Sky's pale faces the handle looked like the text box and
    // the empty groove like the handle. Here the groove is pale and flat and
    // the handle a clearly deeper blue; the arrow buttons stay Fusion's.
    painter->save();
    painter->fillRect(bar->rect, scrollGrooveColor());
    painter->setPen(QColor(0xc4, 0xd9, 0xec));
    if (bar->orientation == Qt::Horizontal)
        painter->drawLine(bar->rect.topLeft(), bar->rect.topRight());
    else
        painter->drawLine(bar->rect.topLeft(), bar->rect.bottomLeft());
    painter->restore();

    QStyleOptionSlider arrows(*bar);
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    QProxyStyle::drawComplexControl(control, &arrows, painter, widget);

    const bool scrollable = bar->maximum > bar->minimum && (bar->state & State_Enabled);
    if (!(bar->subControls & SC_ScrollBarSlider) || !scrollable)
        return;
    QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    handle = bar->orientation == Qt::Horizontal ? handle.adjusted(1, 3, -1, -3) : handle.adjusted(3, 1, -3, -1);
    if (handle.isEmpty())
        return;
    QColor fill = scrollHandleColor();
    if (bar->activeSubControls & SC_ScrollBarSlider)
        fill = (bar->state & State_Sunken) ? QColor(0x4f, 0x8c, 0xc9) : QColor(0x6f, 0xa5, 0xd8);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QColor(0x5f, 0x93, 0xc4));
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(handle).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->restore();
}

QStringList carriedStyleNames()
{
    return {kSkyName};
}

bool applyStyle(QApplication& app, const QString& name)
{
    if (!carriedStyleNames().contains(name, Qt::CaseInsensitive)) {
        showErrorBox(QStringLiteral("スタイル '%1' が見つかりません").arg(name), ErrorBoxButton::Close);
        return false;
    }
    auto* style = new SkyStyle;
    QApplication::setStyle(style); // the application takes ownership
    QApplication::setPalette(style->standardPalette());
    app.setStyleSheet(carriedStyleSheet(QStringLiteral(":/styles/sky.qss")));
    return true;
}
