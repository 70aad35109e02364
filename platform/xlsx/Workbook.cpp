#include "xlsx/Workbook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "db/Format.h"

namespace xlsx {

namespace {

std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

std::string cellName(int column, int row) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Text that is not UTF-8 would make the sheet's XML unreadable: broken
// sequences become U+FFFD. (Control characters are the library's affair: it
// writes them in the format's _xHHHH_ escape.)
std::string cleanText(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return decode.hasError() ? s.toUtf8().toStdString() : std::string(text);
}

// The format's serial number of a date-time. Its calendar counts a 29 Feb 1900
// that never was, so days before 1 March 1900 are one less than ours.
double serialOf(db::DateTime dt) {
    const double days = dt.days();
    return days < 61 ? days - 1 : days;
}
bool datable(db::DateTime dt) { return dt.days() >= 2; }  // from 01/01/1900

}  // namespace

std::string systemErrorText(int error) {
    switch (error) {
    case 0: return "erro desconhecido";
    case ENOSPC: return "não há espaço livre no disco";
    case EFBIG: return "o arquivo excede o tamanho permitido";
    case EACCES:
    case EPERM: return "permissão negada";
    case EROFS: return "o disco é somente leitura";
    case ENOENT: return "a pasta não existe";
    case ENOTDIR: return "o caminho não é uma pasta";
    case EISDIR: return "o caminho é uma pasta";
    case ENAMETOOLONG: return "o nome do arquivo é longo demais";
    case EDQUOT: return "a cota de disco foi excedida";
    case EIO: return "erro de entrada e saída no disco";
    case EBUSY:
    case ETXTBSY: return "o arquivo está em uso";
    default: return "erro do sistema " + std::to_string(error);
    }
}

namespace {

// The writer's own texts are English; the user reads ours. Failures that have a
// system cause are told by it instead (systemErrorText).
std::string libraryErrorText(lxw_error error) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "memória insuficiente";
    case LXW_ERROR_CREATING_XLSX_FILE: return "não foi possível criar o arquivo";
    case LXW_ERROR_CREATING_TMPFILE: return "não foi possível criar um arquivo temporário";
    case LXW_ERROR_READING_TMPFILE: return "não foi possível ler um arquivo temporário";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: return "falha ao compactar o arquivo";
    default: return "erro interno do gravador de planilhas (código " + std::to_string(static_cast<int>(error)) + ")";
    }
}

}  // namespace

// ------------------------------------------------------------- Worksheet --

void Worksheet::check(int column, int row) {
    book_->requireOpen();
    if (row < 0 || row >= kMaxRows)
        throw Error("A planilha comporta no máximo 1.048.576 linhas; a linha " + std::to_string(row + 1) +
                    " não cabe nela.");
    if (column < 0 || column >= kMaxColumns)
        throw Error("A planilha comporta no máximo 16.384 colunas; a coluna " + std::to_string(column + 1) +
                    " não cabe nela.");
    if (row < lastRow_)
        throw Error("A linha " + std::to_string(row + 1) + " da planilha \"" + name_ +
                    "\" já foi gravada; as linhas são gravadas em ordem.");
    lastRow_ = row;
}

void Worksheet::fail(int code, int column, int row) const {
    throw Error("Não foi possível gravar a célula " + cellName(column, row) + " da planilha \"" + name_ +
                "\" (código " + std::to_string(code) + ").");
}

void Worksheet::writeText(int column, int row, std::string_view text) {
    check(column, row);
    if (text.empty()) return;  // an empty text is an empty cell
    const std::string clean = cleanText(text);
    if (clean.size() > kMaxTextBytes)
        throw Error("O texto da célula " + cellName(column, row) + " tem " + std::to_string(clean.size()) +
                    " bytes; uma célula comporta no máximo 32.767.");
    if (clean.empty()) return;
    const lxw_error e = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                               clean.c_str(), nullptr);
    if (e != LXW_NO_ERROR) fail(e, column, row);
}

void Worksheet::writeFloat(int column, int row, double value) {
    if (!std::isfinite(value)) {
        // The format holds no infinity or NaN; their text keeps the fact.
        writeText(column, row, db::floatToText(value));
        return;
    }
    check(column, row);
    const lxw_error e =
        worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value, nullptr);
    if (e != LXW_NO_ERROR) fail(e, column, row);
}

void Worksheet::writeInteger(int column, int row, std::int64_t value) {
    constexpr std::int64_t exact = std::int64_t{1} << 53;
    if (value > exact || value < -exact) {
        writeText(column, row, std::to_string(value));
        return;
    }
    writeFloat(column, row, static_cast<double>(value));
}

void Worksheet::writeDateTime(int column, int row, db::DateTime value) {
    if (!datable(value)) {
        writeText(column, row, value.toBrazilian());
        return;
    }
    check(column, row);
    const lxw_error e = worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                               serialOf(value), book_->dateFormat(value.hasTime()));
    if (e != LXW_NO_ERROR) fail(e, column, row);
}

void Worksheet::setColumnWidth(int column, double width) {
    book_->requireOpen();
    if (column < 0 || column >= kMaxColumns)
        throw Error("A planilha comporta no máximo 16.384 colunas; a coluna " + std::to_string(column + 1) +
                    " não cabe nela.");
    const auto c = static_cast<lxw_col_t>(column);
    const lxw_error e = worksheet_set_column(sheet_, c, c, width, nullptr);
    if (e != LXW_NO_ERROR) fail(e, column, 0);
}

// -------------------------------------------------------------- Workbook --

Workbook::Workbook() = default;

Workbook::~Workbook() { discard(); }

void Workbook::requireOpen() const {
    if (!book_) throw Error("Nenhuma planilha em gravação: crie a pasta de trabalho antes de gravar células.");
}

void Workbook::discard() {
    sheets_.clear();
    date_ = dateTime_ = nullptr;
    if (book_) {
        // Freed without being written: the worksheets' temporary files go
        // with it and the staged file was never created.
        lxw_workbook_free(book_);
        book_ = nullptr;
    }
    if (!tempName_.empty()) {
        std::remove(tempName_.c_str());
        tempName_.clear();
    }
}

void Workbook::create(const std::string& path) {
    discard();
    if (path.empty()) throw Error("Não foi informado o nome do arquivo da planilha.");
    const QFileInfo target(QString::fromStdString(path));
    fileName_ = path;
    if (target.isDir()) throw Error("Não foi possível gravar a planilha " + inQuotes(path) + ": o caminho é uma pasta.");
    // A file its owner made read-only stays as it is, as with any other save.
    if (target.exists() && !target.isWritable())
        throw Error("Não foi possível gravar a planilha " + inQuotes(path) + ": o arquivo existente é somente leitura.");
    // Beside the target, so that the final rename stays on one file system;
    // the worksheets' row data go to temporary files in the same folder.
    const QString dir = target.absolutePath();
    tempName_ = (dir + "/." + target.fileName() + "." + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".tmp")
                    .toStdString();
    const std::string tmpdir = dir.toStdString();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.c_str());  // copied by the library
    options.use_zip64 = LXW_FALSE;
    book_ = workbook_new_opt(tempName_.c_str(), &options);
    if (!book_) {
        tempName_.clear();
        throw Error("Não foi possível iniciar a planilha " + inQuotes(path) + ".");
    }
}

lxw_format* Workbook::dateFormat(bool withTime) {
    lxw_format*& f = withTime ? dateTime_ : date_;
    if (!f) {
        f = workbook_add_format(book_);
        if (!f) throw Error("Não foi possível criar o formato de data da planilha " + inQuotes(fileName_) + ".");
        format_set_num_format(f, withTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy");
    }
    return f;
}

Worksheet& Workbook::addWorksheet(const std::string& name) {
    requireOpen();
    switch (workbook_validate_sheet_name(book_, name.c_str())) {
    case LXW_NO_ERROR: break;
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        throw Error("A planilha \"" + name + "\" já existe na pasta de trabalho.");
    default:
        throw Error("\"" + name +
                    "\" não é um nome de planilha válido (de 1 a 31 caracteres, sem []:*?/\\ nem apóstrofo nas pontas).");
    }
    errno = 0;
    lxw_worksheet* ws = workbook_add_worksheet(book_, name.c_str());
    if (!ws) {
        const int err = errno;
        throw Error("Não foi possível criar a planilha \"" + name + "\" na pasta de " + inQuotes(fileName_) + ": " +
                    systemErrorText(err) + ".");
    }
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, ws, name)));
    return *sheets_.back();
}

Worksheet& Workbook::worksheet(int index) {
    if (index < 0 || index >= worksheetCount())
        throw Error("A pasta de trabalho não tem a planilha de número " + std::to_string(index) + ".");
    return *sheets_[static_cast<std::size_t>(index)];
}

void Workbook::save() {
    requireOpen();
    const std::string target = fileName_;
    const std::string staged = tempName_;
    auto failed = [&](const std::string& why) {
        discard();
        throw Error("Não foi possível gravar a planilha " + inQuotes(target) + ": " + why + ".");
    };

    // The library writes rows to its temporary files without looking at the
    // result; a full disk would otherwise pass unseen and leave a truncated
    // sheet inside a well-formed file. The last row is flushed here so that
    // every byte of row data is checked.
    for (const auto& s : sheets_) {
        lxw_worksheet_write_single_row(s->sheet_);
        FILE* rows = s->sheet_->optimize_tmpfile;
        errno = 0;
        if (rows && (std::fflush(rows) != 0 || std::ferror(rows))) failed(systemErrorText(errno));
    }

    errno = 0;
    const lxw_error e = workbook_close(book_);
    const int err = errno;
    book_ = nullptr;
    sheets_.clear();
    date_ = dateTime_ = nullptr;
    if (e != LXW_NO_ERROR) failed(err ? systemErrorText(err) : libraryErrorText(e));

    QFile out(QString::fromStdString(staged));
    const QFile existing(QString::fromStdString(target));
    if (existing.exists()) out.setPermissions(existing.permissions());
#ifdef Q_OS_UNIX
    // On disk before it takes the target's name: a crash right after the
    // rename must not leave an empty file where the old one was.
    if (out.open(QIODevice::ReadOnly)) {
        if (::fsync(out.handle()) != 0) {
            const int syncErr = errno;
            out.close();
            failed(systemErrorText(syncErr));
        }
        out.close();
    }
#endif
    std::error_code ec;
    std::filesystem::rename(staged, target, ec);
    if (ec) failed(systemErrorText(ec.value()));
    tempName_.clear();
}

}  // namespace xlsx
