// The three functions the host calls. Each runs inside the application's
// dispatcher: a failure is shown through the application's error display and
// the call returns normally to the host; nothing is thrown across.
#include <cstdint>

#include <QApplication>

#include "plugin/boundary/Biblioteca.h"
#include "vcl/Application.h"

#define TALMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Loading runs the load step at once when the host already has its
// QApplication (the documented contract); otherwise at the first call.
__attribute__((constructor)) void aoCarregar() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) vcl::dispatch([] { talmo::carregarBiblioteca(); });
}

__attribute__((destructor)) void aoDescarregar() {
    try {
        talmo::DescarregarBiblioteca();
    } catch (...) {
    }
}

}  // namespace

// Argument 1 is ignored; argument 2 is the modal flag (non-zero = modal).
TALMO_EXPORT void Ex_F_RTituloReceberDataMovimentacao(std::uint32_t /*ignorado*/, std::uint8_t modal) {
    vcl::dispatch([&] { talmo::ExibirRelatorio(modal != 0); });
}

// Arguments 1 and 3 are ignored; argument 2 is the host's connection handle.
TALMO_EXPORT void DBSync(std::uint32_t /*ignorado*/, db::Handle* hDBIDb, std::uint32_t /*ignorado*/) {
    vcl::dispatch([&] { talmo::DBSyncBiblioteca(hDBIDb); });
}

TALMO_EXPORT void LibExit() {
    vcl::dispatch([] { talmo::LiberarBiblioteca(); });
}
