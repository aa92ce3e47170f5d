#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("tamber");
    QMainWindow window;
    window.setWindowTitle("tamber");
    window.setCentralWidget(new QLabel("Import a BDMV folder or a UDF disc image to start a job."));
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
