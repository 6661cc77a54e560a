/*
 * Builds the menus and routes their commands. A triggered action runs a small closure that asks
 * for the editor model at that moment, so building the menus does not create one. Edit commands
 * first look up the focused text widget; if there is one it takes the command, and otherwise the
 * model applies it to the image. Zoom commands start from the zoom in effect and write a clamped
 * value back, and the help commands build a page address and pass it to the callback given by the
 * caller.
 */
#include "Menus.h"

#include "model/PardellaViewModel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pardella {

// The address is assembled from its parts instead of parsed. With a host set, the path must begin
// with a slash, or QUrl treats the whole address as invalid.
QUrl helpPageURL(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(helpHost);
    url.setPath(path);
    return url;
}

// Both bounds hold for both commands, whatever zoom was in effect.
double zoomedIn(double effectiveZoom) { return std::clamp(effectiveZoom * 1.25, 0.1, 4.0); }
// One step out undoes one step in unless a bound cut it short: 3.6 zooms in to 4.0 instead of 4.5,
// and from there out to 3.2.
double zoomedOut(double effectiveZoom) { return std::clamp(effectiveZoom / 1.25, 0.1, 4.0); }

namespace {

// Finds the line edit that does the typing inside a composite widget. QAbstractSpinBox keeps its
// lineEdit() accessor protected, so the field is looked up as a child. A combo box that is not
// editable gives null and so does not count as a text widget; edit commands then go to the image.
QLineEdit* lineEditOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

bool isTextWidget(QWidget* widget)
{
    return widget && (lineEditOf(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget));
}

// A template because the three editor classes have no common base that declares these slots.
template <typename Edit>
void sendToEditor(EditCommand command, Edit* edit)
{
    switch (command) {
    case EditCommand::paste: edit->paste(); break;
    case EditCommand::copy: edit->copy(); break;
    case EditCommand::cut: edit->cut(); break;
    case EditCommand::selectAll: edit->selectAll(); break;
    case EditCommand::undo: edit->undo(); break;
    case EditCommand::deleteRegion: break; // the field keeps its own Delete key
    }
}

} // namespace

// Null when no window of the application is active, which sends edit commands to the model.
QWidget* focusedTextWidget()
{
    if (!QApplication::activeWindow())
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return isTextWidget(focus) ? focus : nullptr;
}

// True means the widget owns the command, even if it did nothing with it. Delete in a focused
// field therefore never falls through to removing the selected region.
bool sendToTextWidget(EditCommand command, QWidget* widget)
{
    if (!isTextWidget(widget))
        return false;
    if (QLineEdit* edit = lineEditOf(widget))
        sendToEditor(command, edit);
    else if (auto* text = qobject_cast<QTextEdit*>(widget))
        sendToEditor(command, text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        sendToEditor(command, plain);
    return true;
}

void performEditCommand(EditCommand command, PardellaViewModel& model, QWidget* focusedText)
{
    if (sendToTextWidget(command, focusedText))
        return;
    switch (command) {
    case EditCommand::paste: model.pasteImage(); break;
    case EditCommand::copy: model.copyCleanImage(); break;
    case EditCommand::cut:
    case EditCommand::selectAll: break;
    case EditCommand::undo: model.undoLastManualRegion(); break;
    case EditCommand::deleteRegion:
        // The id is a copy, so it stays usable while the region is removed. The selection is
        // cleared afterwards so that it does not go on naming a removed region.
        if (const std::optional<QUuid> id = model.selectedRegionID()) {
            model.removeRegion(*id);
            model.setSelectedRegionID(std::nullopt);
        }
        break;
    }
}

MenuActions installMenus(QMenuBar* bar, QWidget* window, std::function<PardellaViewModel*()> model,
                         std::function<void(const QUrl&)> openWebPage, std::function<void()> fitWindow)
{
    MenuActions a;
    // The window is parent, connection context and second home of the action, so the shortcut
    // belongs to the window and not just to a menu. A standard key in the list contributes only
    // its first platform binding, and an empty list means no shortcut.
    auto action = [window](QMenu* menu, const QString& title, QList<QKeySequence> keys, auto slot) {
        auto* act = new QAction(title, window);
        act->setShortcuts(keys);
        act->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(act, &QAction::triggered, window, slot);
        menu->addAction(act);
        window->addAction(act);
        return act;
    };
    // Focus is looked up when the command fires, not when the menu is built. The model is fetched
    // even if a text widget then takes the command.
    auto edit = [model](EditCommand command) {
        return [model, command] { performEditCommand(command, *model(), focusedTextWidget()); };
    };

    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    a.openImage = action(file, QStringLiteral("打开图片…"), {QKeySequence::Open}, [model] { model()->openImage(); });
    file->addSeparator();
    a.exportImage = action(file, QStringLiteral("导出无 EXIF 图片…"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                           [model] { model()->exportCleanImage(); });
    file->addSeparator();
    // Closes the window instead of quitting the application, so the lock held by DeliveryKeepAlive
    // can keep the event loop running until exports in flight are done.
    a.quit = action(file, QStringLiteral("退出"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [window] { window->close(); });
    a.quit->setMenuRole(QAction::QuitRole);

    QMenu* editMenu = bar->addMenu(QStringLiteral("编辑"));
    a.undo = action(editMenu, QStringLiteral("撤销"), {QKeySequence::Undo}, edit(EditCommand::undo));
    editMenu->addSeparator();
    a.paste = action(editMenu, QStringLiteral("粘贴"), {QKeySequence::Paste}, edit(EditCommand::paste));
    a.copy = action(editMenu, QStringLiteral("复制"), {QKeySequence::Copy}, edit(EditCommand::copy));
    a.cut = action(editMenu, QStringLiteral("剪切"), {QKeySequence::Cut}, edit(EditCommand::cut));
    a.selectAll = action(editMenu, QStringLiteral("全选"), {QKeySequence::SelectAll}, edit(EditCommand::selectAll));
    // Backspace is the Delete key of many keyboards.
    a.deleteRegion = action(editMenu, QStringLiteral("删除打码框"),
                            {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)},
                            edit(EditCommand::deleteRegion));

    QMenu* canvas = bar->addMenu(QStringLiteral("画布"));
    // On many layouts plus is Shift with the equals key, so Ctrl and equals works without Shift.
    a.zoomIn = action(canvas, QStringLiteral("放大"),
                      {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [model] {
                          PardellaViewModel* m = model();
                          // Uses the effective zoom because a stored 0 stands for fit; multiplying
                          // that would give 0 and clamp to 0.1.
                          m->setZoom(zoomedIn(m->effectiveZoom()));
                      });
    a.zoomOut = action(canvas, QStringLiteral("缩小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [model] {
        PardellaViewModel* m = model();
        m->setZoom(zoomedOut(m->effectiveZoom()));
    });
    a.fitWindow = action(canvas, QStringLiteral("适应窗口"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                         [model, fitWindow] {
                             // Calling an empty std::function would throw, so without a callback
                             // the zoom is set to fit through the model.
                             if (fitWindow)
                                 fitWindow();
                             else
                                 model()->setZoom(0);
                         });

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    a.privacyPolicy = action(help, QStringLiteral("隐私政策"), {},
                             [openWebPage] { openWebPage(helpPageURL(privacyPagePath)); });
    a.support = action(help, QStringLiteral("支持与常见问题"), {},
                       [openWebPage] { openWebPage(helpPageURL(supportPagePath)); });
    return a;
}

} // namespace pardella
