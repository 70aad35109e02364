#pragma once
// Progress of a long piece of work done on the user-interface thread. The
// work calls step() often; once `delay` has passed, a small window appears
// (application-modal, so nothing else of the program can be used meanwhile)
// with the caption, a line of text, the elapsed time and "Cancelar".
// step() keeps the windows painted and takes the Cancel click; from then on
// it returns false, and the work stops the way it sees fit.
//
// The window's appearance goes through the seam (Seam::progressShown), so a
// test can cancel the work as a person would, at the moment a person could.
//
// Errors: none of its own; events handled inside step() are dispatched as
// any other (their errors go to the application's handler).
#include <chrono>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace vcl {

class Progress {
public:
    explicit Progress(std::string caption, std::chrono::milliseconds delay = std::chrono::milliseconds(500));
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    const std::string& caption() const { return caption_; }
    const std::string& text() const { return text_; }
    void setText(std::string text);

    // Keeps the work visible and cancellable; false once cancelled.
    bool step();
    void cancel();
    bool cancelled() const { return cancelled_; }
    bool shown() const { return window_ != nullptr; }
    std::chrono::milliseconds elapsed() const;

    // The window and its Cancel button while shown (nullptr before).
    QWidget* window() const;
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    void show();
    void refresh();

    std::string caption_, text_;
    std::chrono::milliseconds delay_;
    std::chrono::steady_clock::time_point start_, lastPump_;
    bool cancelled_ = false;
    std::unique_ptr<QWidget> window_;
    QLabel* textLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace vcl
