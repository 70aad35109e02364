#pragma once
// The screen device: a widget that shows one page of a report at a time in a
// scroll area, with a zoom setting (page width, whole page or a percentage),
// page navigation, a status text, an outline and page thumbnails.
//
// printToDevices() generates the report on demand: page 1 is laid out and
// shown at once, the rest is laid out in small slices from the event loop,
// and the page count fills in when the last page is known. The viewer never
// takes the keyboard focus; the window around it drives it.
#include <exception>
#include <memory>

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

#include "report/Layout.h"

class QTreeWidget;
class QListView;
class QTabWidget;
class QSplitter;
class QTimer;

namespace report {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class PageView;
class ThumbnailModel;

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // Not owned; drops any generated pages. The report (and its pipelines)
    // must outlive the viewer or be replaced first: a generation dropped
    // halfway puts the pipelines back on their records.
    void setReport(Report* r);
    Report* report() const { return report_; }
    // Generates the report into the viewer and shows its first page.
    // Errors of the generation (events, pipelines) propagate to the caller;
    // the viewer is then left empty.
    void printToDevices();
    Document* document() const { return doc_.get(); }
    bool generating() const;

    // --- zoom -------------------------------------------------------------
    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting z);
    // The percentage in use (computed for page width and whole page).
    int zoomPercentage() const;
    void setZoomPercentage(int pct);  // also selects ZoomSetting::Percentage

    // --- pages ------------------------------------------------------------
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Goes to page n; below 1 shows the first page, beyond the end the last.
    void gotoPage(int n);
    int absolutePageNo() const { return page_; }
    QString statusText() const { return status_; }

    // --- scroll area ------------------------------------------------------
    QAbstractScrollArea* scrollArea() const;
    // Height of the whole scrollable content (page and the dead space around
    // it); its vertical position ranges from 0 to verticalRange() - visibleHeight().
    int verticalRange() const;
    int horizontalRange() const;
    int visibleHeight() const;
    int visibleWidth() const;

    // --- looks --------------------------------------------------------------
    void setDeadSpace(int px);  // margin around the page
    int deadSpace() const { return deadSpace_; }
    void setBackgroundColor(const QColor& c);
    void setPageColor(const QColor& c);

    QTreeWidget* outlineView() const { return outline_; }
    QListView* thumbnailView() const { return thumbs_; }

    // Prints the generated pages (the whole report is laid out first). A
    // report not generated yet, or whose generation failed, is generated
    // again first; if that fails the error propagates and nothing is printed.
    // The print dialog goes through the print dialog hook (Devices.h).
    bool print();

    // The error that stopped the generation in the background (after the
    // first page); taking it clears it.
    std::exception_ptr takeGenerationError();

signals:
    // The page shown changed, or a page asked for did not exist and another
    // stands in its place (so a page field can show the page really shown).
    void pageChanged();
    void statusChanged();
    // Generation in the background failed: the pages laid out stay; the
    // window should report takeGenerationError().
    void generationFailed();

private:
    friend class PageView;
    friend class ThumbnailModel;
    void continueGeneration();
    void showPage(int n, bool adjusted = false);
    void setStatus(const QString& s);
    void updateStatus();
    void syncOutline();
    const QImage& pageImage();
    double pxPerMm() const;  // at the current zoom
    int dpiForZoom() const;
    void relayout();

    Report* report_ = nullptr;
    std::unique_ptr<Document> doc_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percentage_ = 100;
    int deadSpace_ = 30;
    QColor pageColor_ = Qt::white;
    QString status_;
    std::exception_ptr generationError_;
    std::size_t outlineSynced_ = 0;
    QImage cache_;
    int cachePage_ = 0, cacheDpi_ = 0;
    bool cacheComplete_ = false;

    QSplitter* splitter_ = nullptr;
    QTabWidget* side_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QListView* thumbs_ = nullptr;
    ThumbnailModel* thumbModel_ = nullptr;
    PageView* view_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace report
