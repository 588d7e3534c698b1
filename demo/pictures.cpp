// Draws the demo database's site-plan pictures, the general plan as JPEG and
// the situation map as BMP, into the folder given, so that the demo keeps
// only readable sources. Usage: demo_pictures <folder>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>

namespace {

// Writes the picture as a baseline JPEG through libjpeg.
bool saveJpeg(const QImage& picture, const std::string& path) {
  // RGB888 holds three bytes a pixel in the order red, green, blue, which is what input_components
  // and JCS_RGB below tell libjpeg. The three must change together.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error handler goes in before jpeg_create_compress, which may already report through it.
  // This standard handler ends the program on a fatal libjpeg error, so a false result comes only
  // from fopen or fclose.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so they follow it, and they set a quality of their own,
  // so jpeg_set_quality comes after them. Its TRUE keeps the quantisation tables within baseline
  // limits.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the next row.
  // Rows go one at a time because QImage may pad each to a multiple of four bytes.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The file stays open until jpeg_finish_compress has written the end of the picture.
  return std::fclose(file) == 0;
}

// Text is centred both ways in the box and wrapped. It takes the painter's current pen, so callers
// set the colour first; the font stays changed afterwards.
void label(QPainter& p, const QRectF& box, const QString& text, int size = 9, bool bold = false) {
  QFont f("DejaVu Sans", size);
  f.setBold(bold);
  p.setFont(f);
  p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// A source on the plan: a circle with its number beside it.
void source(QPainter& p, QPointF at, const QString& number) {
  // Pen and brush are left red on return, so a caller that goes on in black must set them again.
  p.setPen(QPen(QColor(180, 20, 20), 2));
  p.setBrush(Qt::white);
  p.drawEllipse(at, 6, 6);
  p.setBrush(QColor(180, 20, 20));
  p.drawEllipse(at, 2, 2);
  p.setPen(QColor(180, 20, 20));
  label(p, QRectF(at.x() + 6, at.y() - 22, 40, 16), number, 8, true);
}

void northArrow(QPainter& p, QPointF at) {
  QPainterPath arrow;
  // The tip is 24 pixels above the given point, which is itself the notch between the two tails.
  arrow.moveTo(at + QPointF(0, -24));
  arrow.lineTo(at + QPointF(8, 8));
  arrow.lineTo(at);
  arrow.lineTo(at + QPointF(-8, 8));
  arrow.closeSubpath();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::black);
  p.drawPath(arrow);
  p.setPen(Qt::black);
  label(p, QRectF(at.x() - 10, at.y() - 44, 20, 18), "Пн", 9, true);
}

// The general plan of the production site: 1 m of the site's coordinates is
// 3 pixels, the site's corner (80, 20) at the picture's (60, 60).
QImage generalPlan() {
  QImage img(960, 560, QImage::Format_RGB32);
  img.fill(QColor(250, 250, 245));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Site y grows upwards and picture y downwards, hence the minus: (80, 20) lands at pixel (60,
  // 460), and source 0001 at (120, 85) at (180, 265).
  auto at = [](double x, double y) { return QPointF(60 + (x - 80) * 3, 500 - (y - 20) * 3 - 40); };
  // Takes the lower left and upper right corners in metres. The flip makes (x1, y2) the top left
  // pixel: area(100, 70, 150, 105) starts at (120, 205) and is 150 by 105 pixels.
  auto area = [&](double x1, double y1, double x2, double y2) { return QRectF(at(x1, y2), at(x2, y1)); };

  p.setPen(Qt::black);
  label(p, QRectF(0, 8, 960, 24), "Генеральний план проммайданчика №1 ТОВ \"Теплосервіс-Демо\"", 12, true);
  label(p, QRectF(0, 30, 960, 18), "м. Бердичів, вул. Заводська, 12        М 1:1000", 9);

  // The fence of the site and the street.
  p.setPen(QPen(QColor(90, 90, 90), 2, Qt::DashLine));
  p.setBrush(QColor(235, 240, 228));
  p.drawRect(area(80, 25, 290, 135));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(205, 205, 205));
  p.drawRect(area(70, 10, 300, 22));
  p.setPen(Qt::black);
  label(p, area(70, 10, 300, 22), "вул. Заводська", 10);

  // Buildings.
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(214, 196, 168));
  p.drawRect(area(100, 70, 150, 105));
  p.drawRect(area(190, 45, 265, 80));
  p.drawRect(area(95, 30, 130, 50));
  p.setBrush(QColor(190, 200, 215));
  p.drawRect(area(235, 95, 275, 120));
  p.setPen(Qt::black);
  // The name keeps to the upper part of the building, clear of source 0001 below it; the
  // workshop's name keeps to the lower part, under its three sources.
  label(p, area(100, 88, 150, 105), "Котельня", 10, true);
  label(p, area(190, 45, 265, 56), "Ремонтна майстерня", 10, true);
  label(p, area(95, 30, 130, 50), "Прохідна, побутові приміщення", 8);
  label(p, area(235, 95, 275, 120), "Склад матеріалів", 9);

  // The site's road from the gate.
  p.setPen(QPen(QColor(160, 160, 160), 10, Qt::SolidLine, Qt::FlatCap));
  // Flat caps add no length: the road ends at x 189, 3 pixels short of the workshop wall at 190,
  // which a square cap of 5 pixels would run into.
  p.drawLine(at(160, 25), at(160, 55));
  p.drawLine(at(160, 55), at(189, 55));

  // Sources of emissions by their coordinates.
  source(p, at(120, 85), "0001");
  source(p, at(210, 60), "0002");
  source(p, at(225, 62), "0003");
  source(p, at(240, 70), "0004");
  p.setPen(QPen(QColor(180, 20, 20), 3));
  p.drawLine(at(200, 40), at(215, 40));
  p.setPen(QColor(180, 20, 20));
  label(p, QRectF(at(200, 40) + QPointF(-10, 4), QSizeF(70, 16)), "6005", 8, true);

  northArrow(p, QPointF(900, 110));

  // Legend.
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(700, 300, 240, 110));
  label(p, QRectF(700, 304, 240, 16), "Умовні позначення", 9, true);
  // An empty number leaves just the symbol. Its centre, 338, is the middle of the text box beside
  // it (330 to 346); the two lines below are aligned likewise.
  source(p, QPointF(725, 338), "");
  p.setPen(Qt::black);
  label(p, QRectF(740, 330, 195, 16), "організоване джерело викиду", 8);
  // The legend repeats the pens used on the plan, so a change of style there is needed here too.
  p.setPen(QPen(QColor(180, 20, 20), 3));
  p.drawLine(QPointF(715, 364), QPointF(735, 364));
  p.setPen(Qt::black);
  label(p, QRectF(740, 356, 195, 16), "неорганізоване джерело", 8);
  p.setPen(QPen(QColor(90, 90, 90), 2, Qt::DashLine));
  p.drawLine(QPointF(715, 390), QPointF(735, 390));
  p.setPen(Qt::black);
  label(p, QRectF(740, 382, 195, 16), "межа проммайданчика", 8);
  return img;
}

// The situation map: the site among the town's quarters, the residential
// houses nearest to it and the sanitary protection zone of 100 m.
QImage situationMap() {
  QImage img(640, 480, QImage::Format_RGB32);
  img.fill(QColor(246, 244, 236));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  label(p, QRectF(0, 6, 640, 22), "Ситуаційна карта-схема розміщення підприємства", 12, true);

  // Streets.
  p.setPen(QPen(QColor(200, 200, 200), 14, Qt::SolidLine, Qt::FlatCap));
  // This map is laid out directly in pixels, without the plan's conversion from metres. Streets
  // come first so that later shapes lie over them.
  p.drawLine(QPointF(20, 330), QPointF(620, 330));
  p.drawLine(QPointF(420, 40), QPointF(420, 460));
  p.drawLine(QPointF(120, 40), QPointF(120, 460));
  p.setPen(Qt::black);
  label(p, QRectF(440, 336, 180, 18), "вул. Заводська", 9);
  label(p, QRectF(424, 44, 140, 18), "вул. Промислова", 9);

  // Quarters: houses, gardens, the railway.
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.setBrush(QColor(240, 214, 190));
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(450 + i * 40, 370, 30, 24));
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(450 + i * 40, 410, 30, 24));
  p.setPen(Qt::black);
  label(p, QRectF(440, 440, 190, 18), "житлова забудова", 8);
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.setBrush(QColor(200, 225, 190));
  p.drawRect(QRectF(140, 350, 260, 100));
  p.setPen(Qt::black);
  label(p, QRectF(140, 350, 260, 100), "сквер", 9);
  p.setPen(QPen(Qt::black, 3, Qt::DashDotLine));
  p.drawLine(QPointF(20, 70), QPointF(620, 70));
  p.setPen(Qt::black);
  label(p, QRectF(20, 74, 200, 16), "залізниця", 8);

  // The enterprise and its zone.
  const QRectF site(180, 150, 200, 150);
  p.setPen(QPen(QColor(0, 110, 0), 2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // The zone reaches 60 pixels beyond each side of the site, from (120, 90) to (440, 360), so the
  // first houses, at x 450, stay outside. It has no fill, which keeps the streets and the park
  // visible beneath.
  p.drawRoundedRect(site.adjusted(-60, -60, 60, 60), 50, 50);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(214, 196, 168));
  p.drawRect(site);
  p.setPen(Qt::black);
  label(p, site, "ТОВ \"Теплосервіс-Демо\"\nпроммайданчик №1", 10, true);
  p.setPen(QColor(0, 110, 0));
  label(p, QRectF(180, 96, 200, 16), "межа СЗЗ (100 м)", 8, true);

  northArrow(p, QPointF(590, 140));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_pictures <folder>\n");
    return 2;
  }
  // Qt reads the platform when the application object is constructed, so this comes before it;
  // offscreen lets the program draw without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Fonts need a living application object, so it is made before either picture is drawn.
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  // The folder must already exist, since fopen creates none.
  if (!saveJpeg(generalPlan(), folder + "/genplan.jpg")) {
    std::fprintf(stderr, "cannot write %s/genplan.jpg\n", folder.c_str());
    return 1;
  }
  if (!situationMap().save(QString::fromStdString(folder + "/karta.bmp"), "BMP")) {
    std::fprintf(stderr, "cannot write %s/karta.bmp\n", folder.c_str());
    return 1;
  }
  return 0;
}
