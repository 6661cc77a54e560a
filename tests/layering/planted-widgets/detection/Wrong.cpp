// A logic file using a widget.
#include <QImage>
#include <QWidget>
