// Draws Ramulet's application icon in every size it ships and writes the
// PNGs and the Windows icon file (ramulet.ico) to the folder given as the
// only argument. Run once when the design changes; the files are committed
// (ramulet.ico then moves to src/app/resources/windows/). Build and run:
//   cmake -S scripts/make-icons -B /tmp/make-icons && cmake --build /tmp/make-icons
//   QT_QPA_PLATFORM=offscreen /tmp/make-icons/make-icons src/app/resources/icons

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The design lives on a 256 x 256 grid: a sky-blue tile, a folder in its top
// left corner and below it a small indented tree of lines, as in a listing.
void draw(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    // Small icons get bolder strokes so that the tree stays readable.
    const double bold = size <= 24 ? 1.9 : size <= 48 ? 1.35 : 1.0;

    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0, QColor(0x8c, 0xcf, 0xfa));
    sky.setColorAt(1, QColor(0x24, 0x7c, 0xd0));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    p.fillPath(tile, sky);
    p.setPen(QPen(QColor(0x1a, 0x5f, 0xa3), 6));
    p.drawPath(tile);

    // Folder.
    QPainterPath folder;
    folder.addRoundedRect(QRectF(36, 40, 60, 28), 8, 8);
    folder.addRoundedRect(QRectF(36, 54, 104, 66), 10, 10);
    folder.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(0xc9, 0x95, 0x1c), 5));
    p.setBrush(QColor(0xff, 0xd8, 0x5c));
    p.drawPath(folder.simplified());

    // Tree lines and the entries they lead to.
    const QColor white(0xff, 0xff, 0xff);
    QPen line(white, 12 * bold, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(62, 124), QPointF(62, 210));
    p.drawLine(QPointF(62, 150), QPointF(92, 150));
    p.drawLine(QPointF(62, 210), QPointF(92, 210));
    p.drawLine(QPointF(118, 158), QPointF(118, 180));
    p.drawLine(QPointF(118, 180), QPointF(142, 180));

    p.setPen(Qt::NoPen);
    p.setBrush(white);
    const double h = 18 * bold;
    p.drawRoundedRect(QRectF(102, 150 - h / 2, 118, h), h / 2, h / 2);
    p.drawRoundedRect(QRectF(152, 180 - h / 2, 68, h), h / 2, h / 2);
    p.drawRoundedRect(QRectF(102, 210 - h / 2, 92, h), h / 2, h / 2);
}

// A Windows icon file holding the given sizes as PNG images (the form
// Windows takes since Vista): a header, one directory entry per image, then
// the images.
bool writeIco(const QString& path, const QList<QImage>& images)
{
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
        pngs.append(png);
    }
    QByteArray ico;
    auto put16 = [&ico](quint16 v) { ico.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(0);
    put16(1); // icon
    put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        ico.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        ico.append(char(0)).append(char(0)); // no palette, reserved
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QList<QImage> icoImages;
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        draw(p, size);
        p.end();
        if (!image.save(out.filePath(QStringLiteral("ramulet-%1.png").arg(size))))
            return 1;
        if (size == 16 || size == 24 || size == 32 || size == 48 || size == 64 || size == 256)
            icoImages.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    // The Windows build's icon, next to the PNGs (its resource file names it).
    return writeIco(out.filePath(QStringLiteral("ramulet.ico")), icoImages) ? 0 : 1;
}
