#include "UNewsViewer.h"

#include <QMouseEvent>

TNewsViewer::TNewsViewer(QWidget* Parent) : QTextBrowser(Parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setSearchPaths({});
}

QVariant TNewsViewer::loadResource(int, const QUrl&)
{
    return {};
}

void TNewsViewer::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Event->accept();
    Q_EMIT DoubleClicked();
}
