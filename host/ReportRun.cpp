#include "ReportRun.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "HostSession.h"
#include "db/Format.h"
#include "db/Query.h"
#include "plugin/boundary/Biblioteca.h"
#include "plugin/framework/Exportacao.h"
#include "plugin/framework/MapaColunas.h"
#include "plugin/reports/U_RTituloReceberDataMovimentacao.h"
#include "vcl/Application.h"
#include "vcl/Progress.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first SIGINT or SIGTERM asks the run to stop at its next step; a second
// one ends the process at once, as the signal would have without us.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void onSignal(int s) {
    if (gSignal) {
        std::signal(s, SIG_DFL);
        std::raise(s);
        return;
    }
    gSignal = s;
}

// The run's own refusal: its text is already on stderr or is the message.
struct Refusal {
    std::string message;
    int status = kExitRefused;
};

// Progress on a terminal: one line rewritten in place. Silent when stderr is
// not a terminal (cron, pipes) or with --quiet; messages always go out.
class Terminal {
public:
    explicit Terminal(bool quiet) : live_(!quiet && ::isatty(STDERR_FILENO)) {}
    // A few lines a second at most: a person cannot read more, and a slow
    // terminal would slow the run down. The last text shows when the line ends.
    void progress(const std::string& text) {
        if (!live_) return;
        shown_ = false;
        pending_ = text;
        const auto now = Clock::now();
        if (open_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        show();
    }
    void endLine() {
        if (!open_ && pending_.empty()) return;
        if (!shown_) show();
        std::fputc('\n', stderr);
        open_ = false;
        pending_.clear();
    }
    void message(const std::string& text) {
        endLine();
        std::fprintf(stderr, "%s\n", text.c_str());
    }

private:
    void show() {
        std::fprintf(stderr, "\r%s\x1b[K", pending_.c_str());
        open_ = shown_ = true;
    }

    bool live_;
    bool open_ = false, shown_ = false;
    std::string pending_;
    Clock::time_point last_;
};

std::string clockText(std::chrono::milliseconds ms) {
    const long long s = ms.count() / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

// The terminal's line for a progress window: its text and how long it has run.
std::string progressLine(const vcl::Progress& p) { return p.text() + " " + clockText(p.elapsed()); }

// "1.234.567", as the rest of the library counts.
std::string count(long long n) { return db::formatFloat("#,0", static_cast<double>(n)); }

// The window's dialogs without a person: each message goes to stderr and is
// answered with its first button (OK for every message of the run); a window
// that would wait for a person is an error. The progress window that appears
// during the selection is remembered so the program can show its elapsed
// time and cancel it on Ctrl+C.
class HeadlessSeam : public vcl::Seam {
public:
    explicit HeadlessSeam(Terminal& t) : terminal_(t) {}

    std::vector<vcl::MessageRequest> messages;
    vcl::Progress* progress = nullptr;
    QPointer<QWidget> progressWindow;  // null once that progress is over

    bool warned() const {
        for (const auto& m : messages)
            if (m.type == vcl::MsgType::Warning || m.type == vcl::MsgType::Error) return true;
        return false;
    }

    vcl::ModalResult showModal(vcl::Form& form) override {
        throw std::runtime_error("A janela " + form.objectName().toStdString() +
                                 " esperaria por uma pessoa numa execução sem tela.");
    }
    vcl::ModalResult message(const vcl::MessageRequest& request) override {
        messages.push_back(request);
        terminal_.message(request.text);
        return request.buttons.empty() ? vcl::ModalResult::Ok : request.buttons.front().first;
    }
    std::optional<std::string> file(const vcl::FileRequest&) override { return std::nullopt; }
    bool print(QPrinter&, const vcl::PrintRequest&) override { return false; }
    vcl::MenuItem* popup(vcl::PopupMenu&, QPoint) override { return nullptr; }
    void beep() override {}
    void progressShown(vcl::Progress& p) override {
        progress = &p;
        progressWindow = p.window();
        // The stage shows as it starts, not at the first tick of the clock:
        // a selection shorter than a tick is named too.
        terminal_.progress(progressLine(p));
    }

private:
    Terminal& terminal_;
};

// Seconds and peak memory of each stage, for --stats.
// The numbers are written with a point whatever the locale, for scripts.
class Stages {
public:
    Stages(bool on, Terminal& t) : on_(on), terminal_(t) {}
    void begin() { start_ = Clock::now(); }
    void end(const char* stage) {
        const double secs = std::chrono::duration<double>(Clock::now() - start_).count();
        if (!on_) return;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        terminal_.message("etapa " + std::string(stage) + " " + QString::number(secs, 'f', 3).toStdString() + " s " +
                          QString::number(static_cast<double>(u.ru_maxrss) / 1024.0, 'f', 1).toStdString() + " MiB");
        start_ = Clock::now();
    }

private:
    bool on_;
    Terminal& terminal_;
    Clock::time_point start_ = Clock::now();
};

void stopIfInterrupted() {
    if (gSignal) vcl::abortSilently();
}

// A target's folder must take a new file: checked before the long work, so a
// read-only share fails at once and says which folder.
void checkTarget(const std::string& path) {
    const fs::path target = fs::absolute(path);
    const fs::path dir = target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw Refusal{"A pasta de destino não existe: " + dir.string()};
    if (fs::is_directory(target, ec)) throw Refusal{"O destino é uma pasta: " + target.string()};
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw Refusal{"Sem permissão para gravar na pasta " + dir.string() + "; o arquivo " + target.string() +
                      " não foi gravado."};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Refusal{"Não foi possível ler o mapa de colunas " + path + "."};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every field under its field name, in the query's order.
std::string allColumns(db::Query& q) {
    QJsonArray map;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QString name = QString::fromStdString(q.field(i).fieldName());
        map.append(QJsonObject{{QStringLiteral("campo"), name}, {QStringLiteral("descricao"), name}});
    }
    return QJsonDocument(map).toJson(QJsonDocument::Compact).toStdString();
}

// The outputs under hidden names beside their targets, renamed together at
// the end; whatever is left when the run does not get there is removed.
class Staging {
public:
    ~Staging() {
        for (const auto& [temp, target] : files_) {
            std::error_code ec;
            fs::remove(temp, ec);
        }
    }
    std::string add(const std::string& target) {
        const fs::path t = fs::absolute(target);
        const fs::path temp = t.parent_path() / ("." + t.filename().string() + ".erp-report-" + std::to_string(::getpid()));
        files_.emplace_back(temp.string(), t.string());
        return temp.string();
    }
    // The writers name the file they were given; the person knows the target.
    std::string explain(std::string text) const {
        for (const auto& [temp, target] : files_)
            for (auto p = text.find(temp); p != std::string::npos; p = text.find(temp, p + target.size()))
                text.replace(p, temp.size(), target);
        return text;
    }
    void commit() {
        for (const auto& [temp, target] : files_) {
            std::error_code ec;
            fs::rename(temp, target, ec);
            if (ec) throw Refusal{"Não foi possível gravar " + target + ": " + ec.message()};
        }
        files_.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> files_;
};

class Run {
public:
    explicit Run(const ReportOptions& o) : o_(o), terminal_(o.quiet), seam_(terminal_), stages_(o.stats, terminal_) {}
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    int execute();

private:
    void openLibrary();
    void applyOptions();
    void checkCode(talmo::TNumEdit* field, long long wanted, void (talmo::TF_RTituloReceberDataMovimentacao::*exit)(QObject*),
                   const char* what);
    void chooseCompany(vcl::LookupComboBox* combo, long long code, const char* what);
    void select();
    void writeOutputs();
    void rethrowRecorded();

    const ReportOptions& o_;
    Terminal terminal_;
    HeadlessSeam seam_;
    Stages stages_;
    std::unique_ptr<HostSession> session_;
    talmo::TF_RTituloReceberDataMovimentacao* window_ = nullptr;
    std::string recordedError_;
    std::string csvMap_;
};

// The library's life ends as the host ends it, window first, then LibExit
// and the unload, and only then the connection they adopted is closed. The
// seam stays until the last form is gone: nothing may wait for a person.
Run::~Run() {
    vcl::dispatch([&] {
        if (window_) window_->free();
    });
    talmo::LiberarBiblioteca();
    talmo::DescarregarBiblioteca();
    vcl::application().setSeam(nullptr);
    vcl::application().onException = nullptr;
    session_.reset();
}

// Errors of handlers that Qt's events ran (a check box's click) reach the
// application's handler, not our caller: they are kept and raised here.
void Run::rethrowRecorded() {
    if (!recordedError_.empty()) throw Refusal{recordedError_};
}

void Run::openLibrary() {
    vcl::Application& app = vcl::application();
    app.setSeam(&seam_);
    auto record = [this](const std::exception& e) {
        if (recordedError_.empty()) recordedError_ = e.what();
    };
    app.onException = record;

    HostOptions ho;
    ho.databasePath = o_.database;
    ho.language = o_.language;
    // The session's current company: the one asked for, else the host's default.
    ho.company = o_.company && *o_.company != 0 ? static_cast<int>(*o_.company) : 1;
    session_ = std::make_unique<HostSession>(ho);
    session_->open();
    db::Handle* handle = session_->connect();
    session_->writeSessionRows();

    talmo::carregarBiblioteca();
    rethrowRecorded();
    talmo::DBSyncBiblioteca(handle);
    app.onException = record;  // DBSync installed the error window; nobody would see it

    window_ = app.createForm<talmo::TF_RTituloReceberDataMovimentacao>(app.window());
    window_->F_PesquisaGlobal5 = talmo::biblioteca().F_PesquisaGlobal5;
    // The progress window at once: its steps are where Ctrl+C and the
    // terminal's elapsed time are served.
    window_->AtrasoProgresso = std::chrono::milliseconds(0);
    // The show handler as the window's display would run it (the window
    // itself is never shown: no focus moves run exit checks behind our back).
    window_->FormShow(window_);
    rethrowRecorded();
}

void Run::chooseCompany(vcl::LookupComboBox* combo, long long code, const char* what) {
    combo->setKeyValue(db::Value(static_cast<std::int64_t>(code)));
    const db::Value chosen = combo->keyValue();
    if (chosen.isNull() || chosen.asFloat() != static_cast<double>(code))
        throw Refusal{std::string(what) + " " + std::to_string(code) + " não está entre as empresas permitidas."};
}

// The code goes into its field and through the field's own exit check. A
// check that warns refuses the run: the bordero check warns and then goes on
// with every bordero, which is not what was asked for.
void Run::checkCode(talmo::TNumEdit* field, long long wanted, void (talmo::TF_RTituloReceberDataMovimentacao::*exit)(QObject*),
                    const char* what) {
    field->setValue(static_cast<long double>(wanted));
    (window_->*exit)(field);
    rethrowRecorded();
    if (seam_.warned()) throw Refusal{};
    // The bordero check turns a bordero it cannot check into "all" silently.
    if (std::llround(field->value()) != wanted)
        throw Refusal{std::string(what) + " " + std::to_string(wanted) + " não pôde ser verificado."};
}

void Run::applyOptions() {
    auto& w = *window_;
    if (o_.localCompany) chooseCompany(w.cbxEmpresaLocal, *o_.localCompany, "A empresa local");
    if (o_.company) {
        chooseCompany(w.cbxEmpresa, *o_.company, "A empresa");
        w.cbxEmpresaCloseUp(w.cbxEmpresa);
    }
    if (o_.from) w.edtPeriodoInicial->setText(QString::fromStdString(*o_.from));
    if (o_.to) w.edtPeriodoFinal->setText(QString::fromStdString(*o_.to));
    if (o_.period) w.rgPeriodo->setItemIndex(*o_.period);
    if (o_.base) w.edtDataBase->setText(QString::fromStdString(*o_.base));
    if (o_.creditDate) w.CkB_VerificaRecebDataCreditoConta->setChecked(true);
    using W = talmo::TF_RTituloReceberDataMovimentacao;
    // In the panel's order: the account check reads the group.
    if (o_.group) checkCode(w.edtGrupo, *o_.group, &W::edtGrupoExit, "O grupo");
    if (o_.account) checkCode(w.edtConta, *o_.account, &W::edtContaExit, "A conta");
    if (o_.customer) checkCode(w.edtCliente, *o_.customer, &W::edtClienteExit, "O cliente");
    if (o_.species) checkCode(w.edtEspecie, *o_.species, &W::edtEspecieExit, "A espécie de cobrança");
    if (o_.bordero) checkCode(w.NumEdtBordero, *o_.bordero, &W::NumEdtBorderoExit, "O borderô");
    if (o_.origins) {
        const std::pair<vcl::CheckBox*, char> boxes[] = {
            {w.chkOrigemAdiantamento, 'A'}, {w.chkOrigemContrato, 'T'},    {w.chkOrigemConversao, 'O'},
            {w.chkOrigemDiversos, 'D'},     {w.chkOrigemFaturamento, 'F'}, {w.chkOrigemPrevisoes, 'P'},
        };
        for (const auto& [box, letter] : boxes) box->setChecked(o_.origins->find(letter) != std::string::npos);
    }
    // The boxes' click handlers run as a person's clicks would run them:
    // no situation leaves the loss write-off box unchecked and disabled.
    if (o_.situations) {
        w.chkAberto->setChecked((*o_.situations)[0]);
        w.chkVencidos->setChecked((*o_.situations)[1]);
        w.chkLiquidado->setChecked((*o_.situations)[2]);
    }
    if (o_.noCheques) w.chkChequePre->setChecked(false);
    if (o_.lossWriteoffs && w.ChkBxTituloBaixaPerda->isEnabled()) w.ChkBxTituloBaixaPerda->setChecked(true);
    if (o_.borderoTitles) w.ChkBxTituloBordero->setChecked(true);
    if (o_.summary) w.chkImprimirResumo->setChecked(true);
    if (o_.aging) {
        if (!w.chkImprimirFaixas->isEnabled())
            throw Refusal{"O resumo por faixa de vencimento precisa dos títulos em aberto ou vencidos (--situations)."};
        w.chkImprimirFaixas->setChecked(true);
        if (o_.agingLimits) w.LimitesFaixas = *o_.agingLimits;
    }
    if (o_.breakBy) w.rgQuebra->setItemIndex(*o_.breakBy);
    rethrowRecorded();
}

void Run::select() {
    // The terminal shows the progress window's text and elapsed time; the
    // timer runs whenever the selection lets events through (a few times a
    // second), and there Ctrl+C becomes the window's own "Cancelar".
    QTimer tick;
    tick.setInterval(200);
    QObject::connect(&tick, &QTimer::timeout, [this] {
        if (!seam_.progressWindow) return;
        terminal_.progress(progressLine(*seam_.progress));
        if (gSignal) seam_.progress->cancel();
    });
    tick.start();
    stages_.begin();
    window_->Seleciona();
    stages_.end("selection");
    terminal_.progress("Seleção: " + count(window_->qryRelatorio.recordCount()) + " linhas");
    terminal_.endLine();
}

void Run::writeOutputs() {
    Staging staging;
    auto& w = *window_;
    db::Query& q = w.qryRelatorio;
    try {
        if (!o_.pdf.empty()) {
            const std::string temp = staging.add(o_.pdf);
            w.ppReport.deviceType = report::Report::Device::PdfFile;
            w.ppReport.textFileName = temp;
            w.ppReport.showPrintDialog = false;
            // The callback reads this block's locals: it goes with them.
            const auto forget = qScopeGuard([&] { w.ppReport.onOutputPage = nullptr; });
            // A report that prints its page count is laid out to its end
            // first (no count yet: the layout stage), then drawn.
            bool counting = true;
            stages_.begin();
            w.ppReport.onOutputPage = [&](int page, std::optional<int> pages) {
                stopIfInterrupted();
                if (pages && counting) {
                    counting = false;
                    stages_.end("layout");
                }
                terminal_.progress(pages ? "PDF: página " + count(page) + " de " + count(*pages)
                                         : "Paginando: " + count(page) + " páginas");
            };
            w.ppReport.print();
            stages_.end("pdf");
            terminal_.endLine();
        }
        auto rows = [&](const char* what) {
            return [this, what](long long done, long long all) {
                stopIfInterrupted();
                if (done % 500 == 0 || done == all)
                    terminal_.progress(std::string(what) + ": " + count(done) + " de " + count(all) + " linhas");
            };
        };
        if (!o_.xlsx.empty()) {
            const std::string temp = staging.add(o_.xlsx);
            stages_.begin();
            talmo::gravaPlanilha(w.XLS, q, temp, nullptr, rows("XLSX"), [&](xlsx::Workbook& book) {
                if (o_.aging) talmo::GravaPlanilhaFaixas(book, w.Faixas, w.LimitesFaixas);
            });
            stages_.end("xlsx");
            terminal_.endLine();
        }
        if (!o_.csv.empty()) {
            const std::string temp = staging.add(o_.csv);
            stages_.begin();
            // The CSV export starts at the current record, as its callers leave it.
            q.first();
            talmo::gravaCsv(q, temp, csvMap_.empty() ? allColumns(q) : csvMap_, rows("CSV"));
            stages_.end("csv");
            terminal_.endLine();
        }
        stopIfInterrupted();
    } catch (const vcl::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw Refusal{staging.explain(e.what())};
    }
    staging.commit();
}

int Run::execute() {
    try {
        for (const std::string* p : {&o_.pdf, &o_.xlsx, &o_.csv})
            if (!p->empty()) checkTarget(*p);
        if (!o_.csvColumns.empty()) {
            csvMap_ = readFile(o_.csvColumns);
            try {
                (void)talmo::leMapaColunas(csvMap_);
            } catch (const std::exception& e) {
                throw Refusal{"Mapa de colunas " + o_.csvColumns + ": " + e.what()};
            }
        }
        openLibrary();
        applyOptions();
        stopIfInterrupted();
        select();
        stopIfInterrupted();
        writeOutputs();
        return kExitOk;
    } catch (const vcl::Abort&) {
        terminal_.endLine();
        if (gSignal) return 128 + gSignal;
        // The window has shown why; "no data" has a status of its own.
        const bool noData = !seam_.messages.empty() && seam_.messages.back().text == talmo::kSemDados;
        return noData ? kExitNoData : kExitRefused;
    } catch (const Refusal& r) {
        if (gSignal) return 128 + gSignal;
        if (!r.message.empty()) terminal_.message("erp-report: " + r.message);
        return r.status;
    } catch (const std::exception& e) {
        if (gSignal) return 128 + gSignal;
        terminal_.message(std::string("erp-report: ") + e.what());
        return kExitRefused;
    }
}

}  // namespace

int runReport(const ReportOptions& options) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    Run run(options);
    return run.execute();
}

}  // namespace host
