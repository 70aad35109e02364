#include "plugin/boundary/Biblioteca.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include <QApplication>

#include "db/Database.h"
#include "db/Format.h"
#include "db/Query.h"
#include "db/SqlLexer.h"
#include "plugin/errors/U_Erro.h"
#include "plugin/lookup/C_PesquisaGlobal.h"
#include "plugin/lookup/C_PesquisaGlobal2.h"
#include "plugin/lookup/C_PesquisaGlobal5.h"
#include "plugin/lookup/C_PesquisaGlobal5Report.h"
#include "plugin/reports/U_RTituloReceberDataMovimentacao.h"
#include "plugin/session/U_Datamodule_Library.h"
#include "plugin/session/U_Rotinas.h"
#include "vcl/Application.h"

namespace talmo {
namespace {

const char* const kLiberada = "A biblioteca de relatórios já foi finalizada; recarregue-a antes de usá-la.";

// Frees one shared window: the reference is cleared first, so nothing reaches
// a half-destroyed object.
template <class T>
void liberarForm(T*& ref, const char* nome) {
    T* f = ref;
    ref = nullptr;
    if (f) f->free();
    if (biblioteca().aoLiberar) biblioteca().aoLiberar(nome);
}

}  // namespace

Biblioteca& biblioteca() {
    static Biblioteca b;
    return b;
}

void carregarBiblioteca() {
    Biblioteca& b = biblioteca();
    vcl::Application& app = vcl::application();
    // The six shared objects, in this order (LibExit frees them in the same).
    b.F_PesquisaGlobal = app.createForm<TF_PesquisaGlobal>(app.window());
    b.F_PesquisaGlobal2 = app.createForm<TF_PesquisaGlobal2>(app.window());
    b.F_PesquisaGlobal5 = app.createForm<TF_PesquisaGlobal5>(app.window());
    b.F_PesquisaGlobal5Report = app.createForm<TF_PesquisaGlobal5Report>(app.window());
    b.F_Erro = app.createForm<TF_Erro>(app.window());
    b.DataModule_Library = std::make_unique<TDataModule_Library>();
    // The message boxes speak the interface language chosen at DBSync.
    app.messageTexts().setDispatcher(&b.DataModule_Library->siLangDispatcher_Main);
    vcl::dispatch([&] {
        if (!b.DataModule_Library->erroConfiguracao.empty())
            throw std::runtime_error(b.DataModule_Library->erroConfiguracao);
    });
    vcl::dispatch([&] { b.DataModule_Library->DataModuleCreate(); });
    db::formatSettings().shortDateFormat = "dd/mm/yyyy";
    b.estado = EstadoBiblioteca::Carregada;
}

void garantirCarregada() {
    Biblioteca& b = biblioteca();
    if (b.estado == EstadoBiblioteca::Liberada) throw std::runtime_error(kLiberada);
    if (b.estado == EstadoBiblioteca::Descarregada) carregarBiblioteca();
}

std::string MontaParametrosSessao() {
    // A row must stay one line of the text whatever it holds: a line break
    // inside a name or value becomes a blank, so no row can add parameters of
    // its own (a second PASSWORD=, say) to the list.
    auto umaLinha = [](const std::string& texto) {
        std::string linha;
        for (std::size_t i = 0; i < texto.size(); ++i) {
            if (texto[i] != '\r' && texto[i] != '\n') {
                linha += texto[i];
                continue;
            }
            linha += ' ';
            if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        }
        return linha;
    };
    db::Query q;
    q.setSql({"select * from talmo.talmo_session where name like '*BDE*%' order by n_value"});
    q.open();
    std::string texto;
    for (q.first(); !q.eof(); q.next()) {
        std::string nome = q.fieldByName("NAME").asString();
        for (auto pos = nome.find("*BDE*"); pos != std::string::npos; pos = nome.find("*BDE*", pos)) nome.erase(pos, 5);
        texto += umaLinha(nome) + "=" + umaLinha(q.fieldByName("C_VALUE").asString()) + "\r\n";
    }
    q.close();
    db::Query apaga;
    apaga.setSql({"delete talmo.talmo_session where name like '*BDE*%'"});
    apaga.execSQL();
    return texto;
}

int idiomaDosParametros(const std::vector<std::string>& params) {
    for (const std::string& line : params) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || db::sql::upperAscii(line.substr(0, eq)) != "LANGUAGE") continue;
        // The whole value must be the number: " 3 " is not numeric, so 1.
        const std::string v = line.substr(eq + 1);
        int n = 0;
        const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || p != v.data() + v.size() || n < 1 || n > 3) return 1;
        return n;
    }
    return 1;
}

void DBSyncBiblioteca(db::Handle* handle) {
    garantirCarregada();
    Biblioteca& b = biblioteca();
    vcl::Application& app = vcl::application();  // the hidden window exists from here
    (void)app.window();
    // From here every error that escapes a handler goes to the error window.
    // Should the window be gone already, the default error box serves.
    app.onException = [](const std::exception& e) {
        if (TF_Erro* f = biblioteca().F_Erro)
            f->Translate(nullptr, e);
        else
            vcl::messageDlg(e.what(), vcl::MsgType::Error, vcl::Buttons::Ok);
    };
    db::Database& d = b.DataModule_Library->Database1;
    d.closeDataSets();
    d.close();
    d.adoptHandle(handle);
    const std::string texto = MontaParametrosSessao();
    d.close();  // the parameter list of an open database cannot change
    d.setParamsText(texto);
    d.adoptHandle(handle);
    b.DataModule_Library->siLangDispatcher_Main.setActiveLanguage(idiomaDosParametros(d.params()));
    b.estado = EstadoBiblioteca::Sincronizada;
}

bool relogiosDivergem(db::DateTime servidor, db::DateTime local) {
    // Compared in whole milliseconds: day fractions are not exact in binary, and
    // a difference of exactly three hours must pass on both sides.
    constexpr long long kTresHoras = 3LL * 60 * 60 * 1000;
    const long long diferenca = std::llround((servidor.days() - local.days()) * 86400000.0);
    return diferenca > kTresHoras || diferenca < -kTresHoras;
}

void ExibirRelatorio(bool modal) {
    garantirCarregada();
    Biblioteca& b = biblioteca();
    vcl::Application& app = vcl::application();
    auto* janela = app.createForm<TF_RTituloReceberDataMovimentacao>(app.window());
    janela->F_PesquisaGlobal5 = b.F_PesquisaGlobal5;
    b.F_RTituloReceberDataMovimentacao = janela;
    if (!modal) {
        janela->showForm();
        return;
    }
    // The modal window is destroyed before returning, whatever happens.
    struct Destroi {
        TF_RTituloReceberDataMovimentacao* j;
        ~Destroi() {
            if (biblioteca().F_RTituloReceberDataMovimentacao == j) biblioteca().F_RTituloReceberDataMovimentacao = nullptr;
            j->free();
        }
    } destroi{janela};
    const db::DateTime servidor = DataHoraServidor();
    const db::DateTime local = b.relogioLocal();
    if (relogiosDivergem(servidor, local)) {
        vcl::messageDlg(kMensagemRelogio, vcl::MsgType::Warning, vcl::Buttons::Ok);
        return;
    }
    janela->showModal();
}

void LiberarBiblioteca() {
    Biblioteca& b = biblioteca();
    if (b.estado == EstadoBiblioteca::Liberada || b.estado == EstadoBiblioteca::Descarregada) return;
    liberarForm(b.F_PesquisaGlobal, "F_PesquisaGlobal");
    liberarForm(b.F_PesquisaGlobal2, "F_PesquisaGlobal2");
    liberarForm(b.F_PesquisaGlobal5, "F_PesquisaGlobal5");
    liberarForm(b.F_PesquisaGlobal5Report, "F_PesquisaGlobal5Report");
    liberarForm(b.F_Erro, "F_Erro");
    {
        vcl::application().messageTexts().setDispatcher(nullptr);
        vcl::application().messageTexts().setLanguage(lang::Portuguese);
        auto dm = std::move(b.DataModule_Library);
        dm.reset();  // closes Database1: an adopted handle is only forgotten
        if (b.aoLiberar) b.aoLiberar("DataModule_Library");
    }
    vcl::application().onException = nullptr;
    b.estado = EstadoBiblioteca::Liberada;
}

void DescarregarBiblioteca() {
    Biblioteca& b = biblioteca();
    if (b.estado == EstadoBiblioteca::Descarregada) return;
    // Never create an application object while the process is shutting down;
    // the library's own goes with whatever it still owns (its hidden window
    // above all), or every unload would leave them behind.
    if (QApplication::instance() && vcl::Application::exists()) {
        vcl::application().freeForms();
        if (b.DataModule_Library) vcl::application().messageTexts().setDispatcher(nullptr);
        vcl::Application::destroy();
    }
    b.F_PesquisaGlobal = nullptr;
    b.F_PesquisaGlobal2 = nullptr;
    b.F_PesquisaGlobal5 = nullptr;
    b.F_PesquisaGlobal5Report = nullptr;
    b.F_Erro = nullptr;
    b.F_RTituloReceberDataMovimentacao = nullptr;
    b.DataModule_Library.reset();
    b.estado = EstadoBiblioteca::Descarregada;
}

}  // namespace talmo
