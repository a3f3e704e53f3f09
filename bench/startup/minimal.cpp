// The yardstick for vitr32's start-up: a plain Qt window with a menu bar and a 448 x 320
// area that paints itself in one colour.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace {
class Area : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x12, 0x34, 0x56)); }
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication a(argc, argv);
    QMainWindow w;
    QMenu* game = w.menuBar()->addMenu("Game (&G)");
    game->addAction("Start (&N)\tRet");
    game->addSeparator();
    game->addAction("Exit (&X)");
    w.menuBar()->addMenu("Help (&H)")->addAction("About (&A)...");
    auto* area = new Area;
    area->setFixedSize(448, 320);
    w.setCentralWidget(area);
    w.setWindowTitle("Minimal");
    w.show();
    return a.exec();
}
