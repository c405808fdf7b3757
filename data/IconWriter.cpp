// Writes the installed icon from the leaf mark the program paints: a scalable SVG and PNGs of 48 and
// 256 pixels, in a hicolor theme folder. Run at build time; never installed.
//   orlavo_icon_writer <hicolor folder> <icon name>

#include <cstdio>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGradient>
#include <QPainterPath>
#include <QString>

#include "panel/controls/LeafMark.h"

namespace {

// The drawing's own grid: one unit a user unit of the SVG.
constexpr double kScalableSide = 64;

// Up to 8 significant digits with trailing zeros dropped, e.g. 12.3456789 gives "12.345679" and 32
// gives "32".
QString number(double value) {
    return QString::number(value, 'g', 8);
}

// Colours are kept in single precision: three decimals are all they hold.
QString opacity(const QColor& color) {
    // An alpha of 0.8 gives "0.8", a full alpha gives "1".
    return QString::number(color.alphaF(), 'g', 3);
}

// Turns a painter path into SVG path data with absolute M, L and C commands. A cubic curve takes
// three elements: the CurveToElement holds the first control point and the next two hold the
// second control point and the end. The curve case reads those two and skips them, so the
// CurveToDataElement case only passes over elements that no curve has taken.
QString svgPath(const QPainterPath& path) {
    QString data;
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point(element.x, element.y);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            data += QStringLiteral("M%1 %2").arg(number(point.x()), number(point.y()));
            // Kept to decide later whether the subpath returns to its start.
            subpathStart = point;
            break;
        case QPainterPath::LineToElement:
            data += QStringLiteral("L%1 %2").arg(number(point.x()), number(point.y()));
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element second = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                        .arg(number(point.x()), number(point.y()), number(second.x), number(second.y),
                             number(end.x), number(end.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        // After a curve, `i` points at its end element, so `last` is always the end of the segment
        // just written.
        const QPointF last(path.elementAt(i).x, path.elementAt(i).y);
        // A subpath that ends where it started is closed, as Qt strokes it: joined, without caps.
        const bool subpathEnds =
            i + 1 == path.elementCount() || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        // A lone MoveTo never closes; e.g. M0 0 L10 0 L10 10 L0 0 ends with Z because its last
        // point is its start.
        if (subpathEnds && element.type != QPainterPath::MoveToElement && last == subpathStart) {
            data += QStringLiteral("Z");
        }
    }
    return data;
}

// Builds one SVG document from the layers given to `add`, in order: path elements go into `body_`
// and gradient definitions into `defs_`. `document` then joins the header, the defs block if any
// gradient was used, and the body, so every `add` must come before `document`.
class SvgWriter {
  public:
    // Attributes that paint with `brush` as `role` ("fill" or "stroke").
    QString paint(const QString& role, const QBrush& brush) {
        if (brush.style() == Qt::NoBrush) {
            return QStringLiteral(" %1=\"none\"").arg(role);
        }
        if (const QGradient* gradient = brush.gradient();
            gradient && gradient->type() == QGradient::LinearGradient) {
            const auto* linear = static_cast<const QLinearGradient*>(gradient);
            // Ids count up from 1 in order of use, so each linear gradient gets its own definition
            // even when two are the same.
            const QString id = QStringLiteral("gradient%1").arg(++gradients_);
            // userSpaceOnUse puts the gradient's ends in the same units as the path coordinates.
            defs_ +=
                QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" "
                               "y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                    .arg(id, number(linear->start().x()), number(linear->start().y()),
                         number(linear->finalStop().x()), number(linear->finalStop().y()));
            for (const QGradientStop& stop : linear->stops()) {
                defs_ += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\" stop-opacity=\"%3\"/>\n")
                             .arg(number(stop.first), stop.second.name(QColor::HexRgb), opacity(stop.second));
            }
            defs_ += QStringLiteral("    </linearGradient>\n");
            return QStringLiteral(" %1=\"url(#%2)\"").arg(role, id);
        }
        // Any other brush is written as its single colour, with its alpha as the opacity.
        return QStringLiteral(" %1=\"%2\" %1-opacity=\"%3\"")
            .arg(role, brush.color().name(QColor::HexRgb), opacity(brush.color()));
    }

    void add(const orlavo::LeafMarkLayer& layer) {
        QString element = QStringLiteral("  <path d=\"%1\"").arg(svgPath(layer.path));
        element += paint(QStringLiteral("fill"), layer.fill);
        if (layer.fill.style() != Qt::NoBrush) {
            // The fill rule is written only for a filled layer: WindingFill becomes nonzero,
            // anything else evenodd.
            element += layer.path.fillRule() == Qt::WindingFill ? QStringLiteral(" fill-rule=\"nonzero\"")
                                                                : QStringLiteral(" fill-rule=\"evenodd\"");
        }
        const QPen& pen = layer.stroke;
        // With no pen, a default QBrush has NoBrush style, so `paint` writes stroke="none".
        element += paint(QStringLiteral("stroke"), pen.style() == Qt::NoPen ? QBrush() : pen.brush());
        if (pen.style() != Qt::NoPen) {
            // Caps other than round or flat become square; joins other than round or bevel,
            // MiterJoin and SvgMiterJoin among them, become miter.
            const char* cap = pen.capStyle() == Qt::RoundCap  ? "round"
                              : pen.capStyle() == Qt::FlatCap ? "butt"
                                                              : "square";
            const char* join = pen.joinStyle() == Qt::RoundJoin   ? "round"
                               : pen.joinStyle() == Qt::BevelJoin ? "bevel"
                                                                  : "miter";
            element += QStringLiteral(" stroke-width=\"%1\" stroke-linecap=\"%2\" stroke-linejoin=\"%3\"")
                           .arg(number(pen.widthF()), QLatin1String(cap), QLatin1String(join));
            if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) {
                element += QStringLiteral(" stroke-miterlimit=\"%1\"").arg(number(pen.miterLimit()));
            }
        }
        body_ += element + QStringLiteral("/>\n");
    }

    // Width, height and viewBox all use `side`, so one drawing unit is one user unit; at 64 the
    // viewBox is "0 0 64 64".
    QString document(double side) const {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                      "viewBox=\"0 0 %1 %1\">\n")
                           .arg(number(side));
        if (!defs_.isEmpty()) {
            text += QStringLiteral("  <defs>\n") + defs_ + QStringLiteral("  </defs>\n");
        }
        return text + body_ + QStringLiteral("</svg>\n");
    }

  private:
    int gradients_ = 0;
    QString defs_;
    QString body_;
};

// Draws the layers on the same 64-unit grid as the document's side, so nothing is scaled. Gives
// false when the file cannot be opened or fewer bytes were written than the document holds.
bool writeScalable(const QString& path) {
    SvgWriter writer;
    for (const orlavo::LeafMarkLayer& layer : orlavo::leafMarkLayers(kScalableSide)) {
        writer.add(layer);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = writer.document(kScalableSide).toUtf8();
    return file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <hicolor folder> <icon name>\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    std::vector<QString> failed;
    const QString scalable = theme.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name));
    // `mkpath` creates any missing parent folders; a failure is recorded and the loop goes on, so
    // every file is still tried.
    if (!QDir().mkpath(QFileInfo(scalable).path()) || !writeScalable(scalable)) {
        failed.push_back(scalable);
    }
    for (const int pixels : {48, 256}) {
        // `%1` appears twice, e.g. 48 pixels and the name "app" give "48x48/apps/app.png".
        const QString png = theme.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(pixels).arg(name));
        // The PNGs come from `leafMarkImage` at each pixel size, not from the SVG written above.
        if (!QDir().mkpath(QFileInfo(png).path()) || !orlavo::leafMarkImage(pixels).save(png, "PNG")) {
            failed.push_back(png);
        }
    }
    for (const QString& path : failed) {
        std::fprintf(stderr, "orlavo_icon_writer: cannot write %s\n", qPrintable(path));
    }
    // Every failure is reported before the exit status is decided: 1 if any file was not written.
    return failed.empty() ? 0 : 1;
}
