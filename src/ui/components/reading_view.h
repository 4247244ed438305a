#pragma once

#include <QTextBrowser>

namespace harklog {

// A read-only, selectable document view for text the program did not write
// itself (transcripts, summaries, answers): it never loads a resource from
// a document's addresses and never follows a link by itself.
class ReadingView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReadingView(QWidget *parent = nullptr);

    // With `fit`, the view is as tall as its text and never scrolls (for
    // views inside a scrolled page); otherwise it scrolls itself.
    void setFitToText(bool fit);
    bool fitsToText() const { return m_fit; }

    QVariant loadResource(int type, const QUrl &name) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Installs a freshly built document (the old one goes).
    void replaceDocument(QTextDocument *document);
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    bool m_fit = false;
};

} // namespace harklog
