#pragma once
// TformDocViewer: the document viewer, a dialog its caller shows modally and
// then frees. It shows one of three things, chosen by the constructor:
// - pictures, one at a time, with previous and next buttons and a row of
//   dots (the caller keeps its pictures; the viewer holds copies);
// - an RTF document, read-only;
// - a web page, in the external kind of web view (no link commands, no
//   program images), with back and forward through its history; a local
//   page reads only the files of the folder it is given, and shows only
//   its HTML files and pictures.
// Done and Escape close the viewer.

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

class QPushButton;
class QScreen;
class QStackedWidget;
class QTabBar;
class QTextBrowser;
class TExternalWebView;

class TformDocViewer : public QDialog {
    Q_OBJECT

public:
    // Picture mode; an index beyond the pictures shows the first.
    TformDocViewer(QWidget* aOwner, const QString& aCaption, const QList<QImage>& aImages, int aImageIndex);
    // RTF mode; a document that is no RTF shows why instead.
    TformDocViewer(QWidget* aOwner, const QString& aCaption, const QByteArray& aRtfDocument);
    // Web page mode: an http(s) page, or a local HTML page or picture
    // inside aLocalFolder; any other address shows nothing.
    TformDocViewer(QWidget* aOwner, const QString& aCaption, const QUrl& aUrl, const QString& aLocalFolder);

    void SetDoneCaption(const QString& aCaption);
    // The largest box the viewer shows a picture in on aScreen: its whole
    // available area, in device pixels.
    static QSize LargestPictureBox(const QScreen& aScreen);

    int PictureCount() const;
    int ShownPicture() const;
    QTextBrowser* DocumentView() const { return fDocViewer; }
    TExternalWebView* WebView() const { return fWebBrowser; }

    void actionPrevExecute();
    void actionNextExecute();
    // Enables previous and next for what is shown.
    void ActionList1Update();

private:
    explicit TformDocViewer(QWidget* aOwner, const QString& aCaption);
    void ShowPicture(int aIndex);

    QUrl fUrl;
    TExternalWebView* fWebBrowser = nullptr;
    QPushButton* fPrev;
    QPushButton* fDone;
    QPushButton* fNext;
    QStackedWidget* fViewers;
    QStackedWidget* fImages;
    QTabBar* fImageDots;
    QTextBrowser* fDocViewer;
};
