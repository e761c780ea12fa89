#include "tfmrmain.h"

#include "screenreadernotice.h"
#include "spinedit.h"
#include "spokendescription.h"
#include "ui_tfmrmain.h"

#include "combination/lines.h"
#include "platform/pathtext.h"
#include "texts/runtexts.h"
#include "texts/statisticstext.h"
#include "windowrules/progressscale.h"
#include "windowrules/savepath.h"
#include "windowrules/windowtexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// How long the window stays with a screen reader's questions during a run:
// until none has come for the pause, at most for the limit.
constexpr std::chrono::milliseconds kConversationPause{2};
constexpr std::chrono::milliseconds kConversationLimit{30};

// The form's positions and sizes are drawn for a font whose lines are this
// many pixels high (9 pt at 96 dpi); larger fonts scale the whole form.
constexpr double kDesignLineHeight = 15.0;
// What a window manager's title bar needs beside the title: icon and buttons.
constexpr int kTitleBarDecoration = 120;
// How soon a signal that came while a box waits closes it.
constexpr std::chrono::milliseconds kSignalWatchInterval{50};

QFileDialog* createSaveDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QString::fromUtf8(windowrules::kSaveDialogTitle));
    dialog->setObjectName(QStringLiteral("dlgSave"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QString::fromUtf8(windowrules::kSaveFilterName) + QStringLiteral(" (")
                          + QString::fromUtf8(windowrules::kSaveFilterPattern) + u')');
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // It is never shown (each question gets a dialog of its own, made like
    // it): it holds the settings and the folder, and watches no folder.
    if (auto* model = dialog->findChild<QFileSystemModel*>())
        model->setOption(QFileSystemModel::DontWatchForChanges);
    return dialog;
}

// The dialog for one question, set up as `settings` is. It goes with its
// answer: a dialog that stays keeps watching every folder it showed or that
// was typed into it, and its folder box tells a screen reader of each change
// in them all through the run.
std::unique_ptr<QFileDialog> saveDialogLike(const QFileDialog& settings, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, settings.windowTitle(), settings.directory().absolutePath());
    dialog->setObjectName(settings.objectName());
    dialog->setOptions(settings.options());
    dialog->setAcceptMode(settings.acceptMode());
    dialog->setFileMode(settings.fileMode());
    dialog->setNameFilters(settings.nameFilters());
    return dialog;
}

// The window is a dialog to a screen reader, named by its title, rather than a plain pane.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TfmrMain") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

QString firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral(".");
    return text.left(text.at(0).isHighSurrogate() ? 2 : 1);
}


} // namespace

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
    , m_launcherEntry(QStringLiteral("kombinace.desktop"))
    , m_syncingNotice(new ScreenReaderNotice(this))
    , m_endNotice(new DesktopNotification(this))
    , m_sessionWait(new SessionInhibitor(this))
    , m_signalWatch(new QTimer(this))
{
    static const bool accessibleWindow = (QAccessible::installFactory(windowAccessible), true);
    (void)accessibleWindow;
    qApp->installEventFilter(&m_callsFromOutside);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    scaleToFont();
    // The figures for the starting length, rather than the label's design text.
    UpdateStats();
    for (QLabel* label : {lblLengt, lblProgress})
        label->adjustSize();
    centreOnPrimaryScreen();

    pbStatus->setAccessibleName(QString::fromUtf8(windowrules::kProgressBarName));
    btnGenerate->installEventFilter(this);
    lblLengt->installEventFilter(this);
    connect(btnGenerate, &QPushButton::clicked, this, &TfmrMain::btnGenerateClick);
    connect(sLen, &SpinEdit::changed, this, &TfmrMain::sLenChange);
    // The end of the desktop session stops a run as a signal to end does.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { m_run.sessionEnds(); });
    // A shutdown or sleep that waits for the run stops it on a whole line, as the session's end does.
    connect(m_sessionWait, &SessionInhibitor::shutdownComing, this, [this] { m_run.sessionEnds(); });
    // Back in the program, the user sees the box that waited for them.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_waitingForTheUser)
            m_waitingForTheUser->quit();
    });
    // The notification of a run's end, clicked, brings the window (and with it the box) back.
    connect(m_endNotice, &DesktopNotification::clicked, this, [this] {
        raise();
        activateWindow();
    });
    // A signal that comes while a box or the save dialog waits for an answer
    // closes them all: the program is to end, not to wait.
    m_signalWatch->setInterval(kSignalWatchInterval);
    connect(m_signalWatch, &QTimer::timeout, this, [this] {
        if (m_run.pendingSignal() != 0)
            closeWaitingDialogs();
    });
}

void TfmrMain::closeWaitingDialogs()
{
    if (m_waitingForTheUser)
        m_waitingForTheUser->quit();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

void TfmrMain::scaleToFont()
{
    ensurePolished();
    const double scale = std::max(1.0, QFontMetricsF(font()).height() / kDesignLineHeight);
    const auto scaled = [scale](int value) { return int(std::lround(value * scale)); };
    for (QWidget* child : {static_cast<QWidget*>(lblLengt), static_cast<QWidget*>(sLen),
                           static_cast<QWidget*>(lblStats), static_cast<QWidget*>(btnGenerate),
                           static_cast<QWidget*>(pbStatus), static_cast<QWidget*>(lblProgress)}) {
        const QRect design = child->geometry();
        child->setGeometry(scaled(design.x()), scaled(design.y()), scaled(design.width()), scaled(design.height()));
    }
    setFixedSize(scaled(320), scaled(147));
}

bool TfmrMain::eventFilter(QObject* watched, QEvent* event)
{
    // Enter presses the focused button as Space does, though it is not the default button.
    if (watched == btnGenerate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && btnGenerate->isEnabled()) {
            btnGenerate->click();
            return true;
        }
    }
    // Alt+D selects the length also when the box has the focus already.
    if (watched == lblLengt && event->type() == QEvent::Shortcut) {
        sLen->setFocus(Qt::ShortcutFocusReason);
        sLen->selectAll();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TfmrMain::~TfmrMain() = default;

void TfmrMain::centreOnPrimaryScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // move() places the frame: centre the frame, title bar included, not the client area.
        const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        QRect frame = rect().marginsAdded(margins);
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
    const QString text = QString::fromStdString(texts::statisticsText(sLen->value(), m_decimalSeparator.toStdString()));
    lblStats->setText(text);
    // A screen reader gets the two lines without the carriage return. The
    // length box describes itself by them too: a screen reader speaks the new
    // description of the box the user is changing (also after a typed 5 that
    // the statistics already read as 8).
    const QString spoken = QString(text).remove(u'\r');
    lblStats->setAccessibleName(spoken);
    if (sLen->accessibleDescription() != spoken) {
        sLen->setAccessibleDescription(spoken);
        tellDescriptionChanged(sLen);
    }
    lblStats->adjustSize();
}

void TfmrMain::UpdateProgress(qint64 index, qint64 total)
{
    showProgress(index, total);
    QCoreApplication::processEvents();
}

bool TfmrMain::showPosition(qint64 index, qint64 total)
{
    // Each change of the bar's value is an event that a screen reader asks
    // back on: while one listens, the bar moves at the pace it can follow.
    const bool tell = m_accessiblePace.shouldTell(index, total);
    if (tell || !QAccessible::isActive()) {
        const int shift = windowrules::progressShift(total);
        pbStatus->setMaximum(int(total >> shift));
        pbStatus->setValue(int(index >> shift));
    }
    m_launcherEntry.showProgress(total > 0 ? double(index) / double(total) : 1.0);
    return tell;
}

void TfmrMain::showProgressLabel(const std::string& text, bool tell)
{
    const QString shown = QString::fromStdString(text);
    // The label's name is what a screen reader reads: it follows the text at the bar's pace.
    if (tell)
        lblProgress->setAccessibleName(shown);
    lblProgress->setText(shown);
    lblProgress->adjustSize();
}

void TfmrMain::showProgress(qint64 index, qint64 total)
{
    const bool tell = showPosition(index, total);
    showProgressLabel(texts::progressText(index, total), tell);
}

void TfmrMain::btnGenerateClick()
{
    // Signals are the run's to take only while it lasts, boxes and dialog included.
    m_signalWatch->start();
    m_run.start();
    m_signalWatch->stop();
}

void TfmrMain::finishProgram(int exitCode)
{
    hide();
    emit endProgram(exitCode);
}

bool TfmrMain::askWithTwoButtons(QMessageBox::Icon icon, const QString& question, const QString& name, const char* act,
                                 const char* refrain)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), question, QMessageBox::NoButton, this);
    box.setObjectName(name);
    QPushButton* acting = box.addButton(QString::fromUtf8(act), QMessageBox::DestructiveRole);
    QPushButton* refraining = box.addButton(QString::fromUtf8(refrain), QMessageBox::RejectRole);
    box.setDefaultButton(refraining);
    box.setEscapeButton(refraining);
    widenToTitle(box);
    box.exec();
    return box.clickedButton() == acting;
}

bool TfmrMain::askToStopTheRun()
{
    return askWithTwoButtons(QMessageBox::Question, QString::fromUtf8(windowrules::kStopQuestion),
                             QStringLiteral("stopQuestion"), windowrules::kStopButton, windowrules::kGoOnButton);
}

bool TfmrMain::askToTryReplacingAgain(const std::string& question)
{
    // Only Windows keeps a file in its place while another program has it open; asked all the same.
    return askWithTwoButtons(QMessageBox::Warning, QString::fromStdString(question), QStringLiteral("tryReplacingAgainQuestion"),
                             windowrules::kTryAgainButton, windowrules::kCancelButton);
}

bool TfmrMain::askToWriteInPlace(const std::string& question)
{
    return askWithTwoButtons(QMessageBox::Warning, QString::fromStdString(question), QStringLiteral("writeInPlaceQuestion"),
                             windowrules::kWriteInPlaceButton, windowrules::kCancelButton);
}

int TfmrMain::execAtTheEndOfARun(QMessageBox& box)
{
    // A run that ended while the user works in another program says so with the
    // attention request, the dock and a notification of the desktop, and opens
    // no window: a compositor gives a new window the keyboard whatever the
    // program asks. The box shows once the user comes back to the window.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive && isVisible()) {
        m_endNotice->show(box.text(), box.informativeText());
        QEventLoop loop;
        m_waitingForTheUser = &loop;
        loop.exec();
        m_waitingForTheUser = nullptr;
        m_endNotice->withdraw();
        // A signal came meanwhile: the program ends without the box.
        if (m_run.pendingSignal() != 0)
            return QMessageBox::Cancel;
    }
    return box.exec();
}

void TfmrMain::widenToTitle(QMessageBox& box)
{
    // A message box sizes itself to its text; a short text left the title cut.
    const int titleWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarDecoration;
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout()))
        layout->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), layout->rowCount(),
                        0, 1, layout->columnCount());
}

bool TfmrMain::showErrorReport(const windowrules::ErrorReportText& text)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), QString::fromStdString(text.message),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("errorReport"));
    box.setInformativeText(QString::fromStdString(text.details));
    box.setDefaultButton(QMessageBox::Ok);
    widenToTitle(box);
    return execAtTheEndOfARun(box) != QMessageBox::Cancel;
}

void TfmrMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first keystroke replaces the length, as in a spin edit that has just taken the focus.
    if (!m_shownOnce) {
        m_shownOnce = true;
        sLen->setFocus();
        sLen->selectAll();
    }
}

void TfmrMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The window manager's frame is known only once it has framed the window:
    // then the window is centred once more, by its frame.
    if (!m_centredByFrame && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_centredByFrame = true;
        centreOnPrimaryScreen();
    }
}

void TfmrMain::closeEvent(QCloseEvent* event)
{
    if (!m_run.closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::optional<std::filesystem::path> TfmrMain::askConfirmedPath(QFileDialog& dialog)
{
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        std::filesystem::path confirmed = platform::pathFromUtf8(dialog.selectedFiles().value(0).toStdString());
        const std::optional<std::filesystem::path> folder = windowrules::missingFolder(confirmed);
        if (!folder)
            return confirmed;
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                        QString::fromStdString(windowrules::missingFolderText(*folder)), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("missingFolder"));
        box.exec();
    }
}

std::optional<run::OutputTarget> TfmrMain::askOutputTarget()
{
    const std::unique_ptr<QFileDialog> dialog = saveDialogLike(*dlgSave, this);
    // Every dialog after the first opens at the previous file.
    if (!m_lastFile.empty()) {
        const windowrules::SaveOffer offer = windowrules::saveOffer(m_lastFile);
        if (offer.name)
            dialog->selectFile(QString::fromStdString(platform::utf8Path(offer.folder / *offer.name)));
        else
            dialog->setDirectory(QString::fromStdString(platform::utf8Path(offer.folder)));
    }
    const std::optional<std::filesystem::path> confirmed = askConfirmedPath(*dialog);
    // The next dialog opens in the folder this one was left in.
    dlgSave->setDirectory(dialog->directory());
    if (!confirmed)
        return std::nullopt;
    const std::optional<std::filesystem::path> path = windowrules::completeSavePath(*confirmed, m_lastFile);
    if (!path)
        return std::nullopt;
    m_lastFile = *path;
    return run::OutputTarget{*path};
}

int TfmrMain::readLength()
{
    return sLen->value();
}

void TfmrMain::setStartEnabled(bool enabled)
{
    btnGenerate->setEnabled(enabled);
    // While the button is off, a run writes: the end of the session waits for it.
    if (enabled)
        m_sessionWait->end();
    else
        m_sessionWait->begin(QString::fromUtf8(windowrules::kSessionWaitReason));
}

void TfmrMain::reportProgress(std::int64_t index, std::int64_t total)
{
    UpdateProgress(index, total);
}

void TfmrMain::reportReserving(std::uint64_t done, std::uint64_t total)
{
    showProgressLabel(texts::reservingText(done, total),
                      m_accessiblePace.shouldTell(std::int64_t(done), std::int64_t(total)));
    QCoreApplication::processEvents();
}

void TfmrMain::stayLive()
{
    const std::uint64_t callsBefore = m_callsFromOutside.count();
    QCoreApplication::processEvents();
    if (m_callsFromOutside.count() == callsBefore || !QAccessible::isActive())
        return;
    // A screen reader asks its questions about a change one after another,
    // each when the answer before has come: while they keep coming, the
    // window stays with them instead of making each wait for the next pump.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + kConversationLimit;
    Clock::time_point lastAnswer = Clock::now();
    for (Clock::time_point now = lastAnswer; now < end && now - lastAnswer < kConversationPause; now = Clock::now()) {
        const std::uint64_t calls = m_callsFromOutside.count();
        QCoreApplication::processEvents();
        if (m_callsFromOutside.count() != calls)
            lastAnswer = Clock::now();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

bool TfmrMain::CallCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MetaCall)
        ++m_calls;
    return QObject::eventFilter(watched, event);
}

void TfmrMain::reportSyncing(std::int64_t index, std::int64_t total)
{
    showPosition(index, total);
    const QString syncing = QString::fromStdString(texts::syncingText());
    const bool first = lblProgress->accessibleName() != syncing;
    showProgressLabel(texts::syncingText(), first);
    // The label is not where the focus is: a screen reader hears of the wait as a notice.
    if (first)
        m_syncingNotice->announce(syncing);
    QCoreApplication::processEvents();
}

void TfmrMain::askForAttention()
{
    if (isActiveWindow())
        return;
    QApplication::alert(this);
    m_urgent = true;
    m_launcherEntry.setUrgent(true);
}

void TfmrMain::runEnded()
{
    m_launcherEntry.hideProgress();
}

void TfmrMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The form has one size. A title bar that Qt draws itself (under Wayland
    // where the compositor draws none, as Weston) offers maximize whatever
    // the window's flags say: the request is undone.
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        });
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_urgent) {
        m_urgent = false;
        m_launcherEntry.setUrgent(false);
    }
}

void TfmrMain::showStopped(const std::string& text, const std::string& command)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("stopped"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box.addButton(QString::fromUtf8(windowrules::kCopyCommandButton), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyCommand"));
    // A button of the box closes it; this one only copies.
    copy->disconnect();
    const QString commandText = QString::fromStdString(command);
    connect(copy, &QPushButton::clicked, &box, [commandText, &box] {
        QGuiApplication::clipboard()->setText(commandText);
        box.setInformativeText(QString::fromUtf8(windowrules::kCopiedCommandNote));
    });
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    widenToTitle(box);
    execAtTheEndOfARun(box);
}

void TfmrMain::showInformation(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("information"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    widenToTitle(box);
    execAtTheEndOfARun(box);
}
