/*
 * The main window: it shows statistics for the chosen length and runs the generation.
 * btnGenerateClick passes the window itself to runGeneration, and the methods from askOutputTarget
 * to showInformation are its side of that run: target, length, button, progress and messages. The
 * run stays on the window's thread, so UpdateProgress pumps events to keep the window alive.
 * Clicks and close requests can therefore arrive in the middle of a run; m_running turns them
 * away, and m_closeRequested remembers a close until the run is over.
 */
#include "tfmrmain.h"

#include "progressscale.h"
#include "savepath.h"
#include "spinedit.h"
#include "ui_tfmrmain.h"

#include "combination/estimate.h"
#include "combination/interruption.h"
#include "combination/outputerror.h"
#include "combination/quotedname.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace {

// Repaints and event pumps are worth it only as often as a person can see them.
constexpr qint64 kProgressIntervalMs = 30;

QFileDialog* createSaveDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Kam to mám naklopit"));
    dialog->setObjectName(QStringLiteral("dlgSave"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Textový soubory (*.txt)"));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // The final name is known only after completeSavePath, which may add ".txt", so a question
    // asked by the dialog could be about another file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

QString firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral(".");
    // A character outside the basic plane takes two QChars, and cutting between them would leave
    // half a character.
    return text.left(text.at(0).isHighSurrogate() ? 2 : 1);
}

std::filesystem::path toPath(const QString& path)
{
#ifdef _WIN32
    // Windows paths are wide natively; elsewhere encodeName gives the bytes that the file system
    // uses.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString withFullStop(const QString& message)
{
    return message.endsWith(u'.') ? message : message + u'.';
}

} // namespace

// The comma expression at btnGenerate runs setupUi before the first widget pointer is copied.
// Members are initialised in the order the class declares them, so btnGenerate has to be declared
// after ui and before the other widget pointers.
TfmrMain::TfmrMain(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfmrMain>())
    , btnGenerate((ui->setupUi(this), ui->btnGenerate))
    , lblProgress(ui->lblProgress)
    , lblStats(ui->lblStats)
    , lblLengt(ui->lblLengt)
    , pbStatus(ui->pbStatus)
    , dlgSave(createSaveDialog(this))
    , sLen(ui->sLen)
    , m_decimalSeparator(firstCharacter(QLocale::system().decimalPoint()))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(320, 147);
    for (QLabel* label : {lblLengt, lblStats, lblProgress})
        label->adjustSize();
    centreOnPrimaryScreen();

    connect(btnGenerate, &QPushButton::clicked, this, &TfmrMain::btnGenerateClick);
    connect(sLen, &SpinEdit::changed, this, &TfmrMain::sLenChange);
}

TfmrMain::~TfmrMain() = default;

void TfmrMain::centreOnPrimaryScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        // An available area of 1920 x 1040 at the origin puts the 320 x 147 window at (800, 446).
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfmrMain::sLenChange()
{
    UpdateStats();
}

void TfmrMain::UpdateStats()
{
    lblStats->setText(QString::fromStdString(
        combination::statisticsText(sLen->value(), m_decimalSeparator.toStdString())));
    lblStats->adjustSize();
}

void TfmrMain::UpdateProgress(qint64 index, qint64 total)
{
    // Position and maximum take the same shift, which keeps their ratio. A total of 6,000,000,000
    // is shifted by 2 and gives a maximum of 1,500,000,000; the label still shows the full
    // numbers.
    const int shift = progressShift(total);
    pbStatus->setMaximum(int(total >> shift));
    pbStatus->setValue(int(index >> shift));
    lblProgress->setText(QStringLiteral("Položka %1 z %2").arg(index).arg(total));
    lblProgress->adjustSize();
    // Handlers can run inside this call, btnGenerateClick and closeEvent among them, so both test
    // m_running.
    QCoreApplication::processEvents();
}

void TfmrMain::btnGenerateClick()
{
    // A click handled by the event pump of a running generation must not start a second one.
    if (m_running)
        return;
    m_running = true;
    bool goOn = true;
    bool failed = false;
    combination::RunResult result;
    try {
        // A signal to end the program (the session ends, say) stops the run
        // on a whole line first.
        const combination::InterruptionGuard interruptions;
        combination::RunOptions options;
        // The run only borrows this pointer, so the guard has to outlive runGeneration; both live
        // in the try block.
        options.stopRequest = &interruptions.request();
        result = combination::runGeneration(*this, options);
    } catch (const combination::OutputError& error) {
        failed = true;
        // The path and the reason go on separate lines below the message; the general handler
        // further down has the message alone.
        goOn = showErrorReport(QString::fromUtf8(error.what()),
                               QString::fromStdString(error.pathText()) + u'\n'
                                   + QString::fromStdString(error.reason()));
    } catch (const std::exception& error) {
        failed = true;
        goOn = showErrorReport(QString::fromUtf8(error.what()), QString());
    }
    // Cleared only after an error box is gone, so a close event during that box's event loop is
    // still put off.
    m_running = false;

    // Comes before the other endings, so that a stopped run ends the program with the status for
    // its signal and not with 0 or 1.
    if (result.status == combination::RunResult::Status::Interrupted) {
        reportInterruption(result);
        hide();
        emit endProgram(combination::exitStatusForSignal(result.stopSignal));
        return;
    }
    // A failed run answered with OK leaves the window open for another try. Cancel ends the
    // program with 1, and so does a close requested during a failed run; a close during a
    // successful one ends it with 0.
    if (!goOn || m_closeRequested) {
        hide();
        emit endProgram(failed ? 1 : 0);
    }
}

// Writes to stderr how many lines were finished and the command that completes the file. The name
// is quoted once and used both in the message and in the command.
void TfmrMain::reportInterruption(const combination::RunResult& result)
{
    const std::string name = combination::quotedPath(result.target.path);
    const std::string text = "kombinace: Přerušeno, soubor " + name + " není úplný (řádků: "
        + std::to_string(result.lines) + " z " + std::to_string(result.count)
        + ").\nkombinace: Dokončíte ho příkazem: kombinace-cli --resume " + std::to_string(result.length) + " "
        + name + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Returns whether the program should go on: false only for Cancel, which Escape also chooses.
bool TfmrMain::showErrorReport(const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), withFullStop(message),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("errorReport"));
    box.setInformativeText(details);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() != QMessageBox::Cancel;
}

void TfmrMain::closeEvent(QCloseEvent* event)
{
    // A run in progress finishes its file first; the program ends after it.
    if (m_running) {
        // btnGenerateClick reads this once the run returns; ignoring the event keeps the window
        // open until then.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::optional<combination::OutputTarget> TfmrMain::askOutputTarget()
{
    // Every dialog after the first opens at the previous file.
    if (!m_lastFileName.isEmpty())
        dlgSave->selectFile(m_lastFileName);
    if (dlgSave->exec() != QDialog::Accepted)
        return std::nullopt;
    // value(0) gives an empty string for an empty list, which completeSavePath turns into nothing,
    // just like a cancel.
    const std::optional<QString> path = completeSavePath(dlgSave->selectedFiles().value(0));
    if (!path)
        return std::nullopt;
    // Stored with any ".txt" that was added, so the next dialog proposes the file really chosen.
    m_lastFileName = *path;
    return combination::OutputTarget{toPath(*path)};
}

int TfmrMain::readLength()
{
    return sLen->value();
}

void TfmrMain::setStartEnabled(bool enabled)
{
    btnGenerate->setEnabled(enabled);
}

void TfmrMain::reportProgress(std::int64_t index, std::int64_t total)
{
    // The first and last reports skip the time limit, so the bar starts at zero and ends full. Of
    // reports at 0, 10, 25 and 31 ms, those at 0 and 31 are shown.
    const bool firstOrLast = index == 0 || index == total;
    if (!firstOrLast && m_sinceProgressShown.isValid() && m_sinceProgressShown.elapsed() < kProgressIntervalMs)
        return;
    // The interval counts from the last report shown, not from the last one received.
    m_sinceProgressShown.start();
    UpdateProgress(index, total);
}

void TfmrMain::showInformation(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("information"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}
