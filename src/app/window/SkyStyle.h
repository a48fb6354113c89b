#pragma once
// The "Sky" look: Fusion with a light sky-blue palette and a style sheet
// carried in the executable's resources. Styles are looked up by name
// without regard to case, as the start-up asks for them.

#include <QProxyStyle>
#include <QStringList>

class QApplication;

class SkyStyle : public QProxyStyle {
    Q_OBJECT

public:
    SkyStyle();

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The scroll bar's colours: a pale groove and a deeper handle, so that
    // the handle stands out from both the groove and the white text box.
    static QColor scrollGrooveColor();
    static QColor scrollHandleColor();
};

// Names of the styles the executable carries.
QStringList carriedStyleNames();

// Switches the whole program to the carried style of that name, compared
// without regard to case. When there is none, shows the error box
// "スタイル '<name>' が見つかりません" with a Close button, leaves the look as
// it was and returns false.
bool applyStyle(QApplication& app, const QString& name);
