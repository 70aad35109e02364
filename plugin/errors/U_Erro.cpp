#include "plugin/errors/U_Erro.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include "db/Query.h"
#include "plugin/errors/U_ProcessarContabilizacaoInconsistencia.h"

namespace talmo {

namespace {

void executaBloco(const std::string& bloco) {
    db::Query q;
    q.setSqlText(bloco);
    q.execSQL();
}

// Line breaks as the technical copy carries them: CR LF.
std::string quebrasCrLf(const std::string& texto) {
    std::string out;
    for (char c : texto) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

QPixmap FundoJanelaErro() {
    QPixmap pm(479, 209);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // The blue band over the left third, darker towards the bottom.
    const QRect faixa(2, 2, 146, pm.height() - 4);
    QLinearGradient azul(faixa.topLeft(), faixa.bottomLeft());
    azul.setColorAt(0, QColor(0x1f, 0x4e, 0xa8));
    azul.setColorAt(1, QColor(0x08, 0x22, 0x66));
    p.fillRect(faixa, azul);
    QFont nome(QStringLiteral("Arial"));
    nome.setPixelSize(30);
    nome.setBold(true);
    nome.setItalic(true);
    p.setFont(nome);
    p.setPen(Qt::white);
    p.drawText(faixa, Qt::AlignCenter, QStringLiteral("TALMO"));
    // The bevelled frame: two lines each side, light above and left, dark below and right.
    auto moldura = [&](int recuo, QColor claro, QColor escuro) {
        const int direita = pm.width() - 1 - recuo, baixo = pm.height() - 1 - recuo;
        p.setPen(claro);
        p.drawLine(recuo, recuo, direita, recuo);
        p.drawLine(recuo, recuo, recuo, baixo);
        p.setPen(escuro);
        p.drawLine(recuo, baixo, direita, baixo);
        p.drawLine(direita, recuo, direita, baixo);
    };
    moldura(0, QColor(0xd4, 0xd0, 0xc8), QColor(0x40, 0x40, 0x40));
    moldura(1, Qt::white, QColor(0x80, 0x80, 0x80));
    return pm;
}

QPixmap SinalExclamacao() {
    QPixmap pm(48, 49);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient disco(QPointF(17, 15), 32);
    disco.setColorAt(0, QColor(0x3c, 0x6e, 0xd2));
    disco.setColorAt(1, QColor(0x08, 0x22, 0x66));
    p.setBrush(disco);
    p.setPen(QPen(QColor(0x05, 0x16, 0x44), 1));
    p.drawEllipse(QRectF(1.5, 2.5, 45, 45));
    // The mark: a bar narrowing downwards and a dot.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath barra;
    barra.moveTo(19.5, 10);
    barra.lineTo(28.5, 10);
    barra.lineTo(26, 31);
    barra.lineTo(22, 31);
    barra.closeSubpath();
    p.drawPath(barra);
    p.drawEllipse(QRectF(20.25, 34, 7.5, 7.5));
    return pm;
}

std::string MensagemDoServidor(const std::string& M) {
    db::Query q;
    q.setSql({"select talmo.pkg_erro.mensagem_erro(:1) mensagem from dual"});
    q.paramByName("1").setAsString(M);
    q.open();
    return q.fieldByName("mensagem").asString();
}

TF_Erro::TF_Erro(QWidget* owner) : vcl::Form(owner) {
    setName("F_Erro");
    setCaption("Mensagem");
    setBorderStyle(vcl::BorderStyle::None);
    setFixedSize(479, 208);
    centred = true;
    vcl::setBackground(this, Qt::white);
    vcl::setFontStyle(this, "MS Sans Serif", 8);

    Image1 = new vcl::Image(this, "Image1");
    Image1->setBounds(0, 0, 479, 209);
    Image1->setPicture(FundoJanelaErro());
    Image2 = new vcl::Image(this, "Image2");
    Image2->setBounds(164, 14, 53, 57);
    Image2->setPicture(SinalExclamacao());

    Memo1 = new vcl::Memo(this, "Memo1");
    Memo1->setBounds(159, 71, 305, 90);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // Read-only, yet the text can be selected with the keyboard too.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    vcl::setFontStyle(Memo1, "MS Sans Serif", 8, false, vcl::navy);

    SpeedButton1 = new vcl::SpeedButton(this, "SpeedButton1", "&OK");
    SpeedButton1->setBounds(270, 169, 100, 25);
    vcl::setFontStyle(SpeedButton1, "MS Sans Serif", 8, true, vcl::navy);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    PopupMenu1 = new vcl::PopupMenu(this, "PopupMenu1");
    Copiarinformaestcnicas1 = PopupMenu1->addItem("Copiarinformaestcnicas1", "Copiar informações técnicas");
    Fechar1 = PopupMenu1->addItem("Fechar1", "Fechar", QKeySequence(Qt::Key_Return));
    Memo1->popupMenu = PopupMenu1;

    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    Copiarinformaestcnicas1->onClick = [this](QObject* s) { Copiarinformaestcnicas1Click(s); };
    Fechar1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    // The memo has the focus whenever the window shows, so that Enter closes it.
    onShow = [this](QObject*) { Memo1->setFocus(); };
}

void TF_Erro::Translate(QObject*, const std::exception& E) {
    if (dynamic_cast<const vcl::Abort*>(&E)) return;
    const std::string M = E.what();
    if (M.find(kMarcaContabilizacao) == std::string::npos)
        MostraMensagem(M);
    else
        ProcessaInconsistencias();
}

void TF_Erro::MostraMensagem(const std::string& M) {
    std::string texto;
    try {
        texto = MensagemDoServidor(M);
    } catch (...) {
        // The server cannot be asked (the connection is gone, say): the error's
        // own text is better than no message at all.
        texto = M;
    }
    if (isModal()) {
        // Another error while the window is up (a failure of work going on in
        // the background): the window stays as it is, this one gets a box.
        vcl::messageDlg(texto.empty() ? M : texto, vcl::MsgType::Error, vcl::Buttons::Ok);
        return;
    }
    sMensagemTecnica = M;
    Memo1->setTextValue(texto);
    showModal();
}

void TF_Erro::ProcessaInconsistencias() {
    executaBloco(std::string("BEGIN") + "  TALMO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;");
    vcl::Application& app = vcl::application();
    TF_ProcessarContabilizacaoInconsistencia* listagem = nullptr;
    std::exception_ptr falha;
    try {
        listagem = app.createForm<TF_ProcessarContabilizacaoInconsistencia>(app.window());
        listagem->Q_Inconsistencia.close();
        listagem->Q_Inconsistencia.open();
        listagem->cxGrid1->refresh();
        if (!listagem->Q_Inconsistencia.isEmpty()) listagem->showModal();
    } catch (...) {
        falha = std::current_exception();
    }
    // Whatever happened: the listing goes and the inconsistencies are reset,
    // so that the next error lists only its own.
    if (listagem) app.release(listagem);
    try {
        executaBloco(std::string("BEGIN") + "  TALMO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;" +
                     "  DELETE TALMO_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;");
    } catch (...) {
        // The first failure tells the person more; a reset that fails after it
        // most likely failed for the same reason.
        if (!falha) throw;
    }
    if (falha) std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click(QObject*) { setModalResult(vcl::ModalResult::Ok); }

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
    std::string texto;
    for (const std::string& linha : {std::string("****** Mensagem Exibida ******"), quebrasCrLf(Memo1->textValue()),
                                     std::string(), std::string("****** Mensagem Técnica ******"), sMensagemTecnica})
        texto += linha + "\r\n";
    vcl::setClipboardText(texto);
}

}  // namespace talmo
