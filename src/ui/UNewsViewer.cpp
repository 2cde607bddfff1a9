#include "UNewsViewer.h"

#include <QImage>
#include <QMouseEvent>
#include <QTextDocument>

TNewsViewer::TNewsViewer(QWidget* Parent) : QTextBrowser(Parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setSearchPaths({});
}

QVariant TNewsViewer::loadResource(int Type, const QUrl&)
{
    // An empty but valid answer: on a null one the document would read local
    // files by itself.
    switch (Type) {
    case QTextDocument::ImageResource:
        return QImage();
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
        return QString();
    default:
        return QByteArray();
    }
}

void TNewsViewer::mouseDoubleClickEvent(QMouseEvent* Event)
{
    Event->accept();
    Q_EMIT DoubleClicked();
}
