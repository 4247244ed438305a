#include "reading_view.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

#include <cmath>

namespace harklog {

ReadingView::ReadingView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(false);
}

QVariant ReadingView::loadResource(int, const QUrl &)
{
    // Pictures the view shows are put into the document beforehand; nothing
    // is fetched from a file or the network on a text's say-so.
    return QVariant();
}

void ReadingView::setFitToText(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitHeight();
}

void ReadingView::replaceDocument(QTextDocument *document)
{
    // A document parented to the view is deleted by the view when replaced.
    document->setParent(this);
    setDocument(document);
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ReadingView::fitHeight);
    fitHeight();
}

void ReadingView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void ReadingView::fitHeight()
{
    if (!m_fit)
        return;
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + frameWidth() * 2;
    if (height != this->height())
        setFixedHeight(height);
}

QSize ReadingView::sizeHint() const
{
    if (!m_fit)
        return QTextBrowser::sizeHint();
    return QSize(QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height())) + frameWidth() * 2);
}

QSize ReadingView::minimumSizeHint() const
{
    return m_fit ? QSize(50, sizeHint().height()) : QTextBrowser::minimumSizeHint();
}

} // namespace harklog
