#include "app/AppDelegate.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include "app/CommandLineOptions.h"
#include "app/PanelPlacement.h"
#include "app/SettingsWindow.h"
#include "app/WorkspacePanel.h"
#include "core/PanelGeometry.h"
#include "model/AppModel.h"
#include "panel/controls/Symbols.h"

namespace orlavo {

namespace {

constexpr std::string_view kTraySymbol = "rectangle.topthird.inset.filled";

// The keys the menu shows work in the windows that offer it or that it opens.
void offerShortcuts(const QMenu& menu, QWidget& window) {
    for (QAction* action : menu.actions()) {
        if (!action->shortcut().isEmpty()) {
            window.addAction(action);
        }
    }
}

} // namespace

AppDelegate::AppDelegate(AppModel& model, Parts parts, QObject* parent)
    : QObject(parent), model_(model), parts_(std::move(parts)) {
    displayTimer_.setSingleShot(true);
    displayTimer_.setInterval(0);
    connect(&displayTimer_, &QTimer::timeout, this, &AppDelegate::displaysChanged);
    sizeCheck_.setSingleShot(true);
    sizeCheck_.setInterval(0);
    connect(&sizeCheck_, &QTimer::timeout, this, [this] {
        if (model_.panelSize() != placedSize_) {
            position();
        }
    });
}

AppDelegate::~AppDelegate() {
    // The members going away below may still move the model; nothing of it reaches this any more.
    disconnect(&model_, nullptr, this, nullptr);
    if (parts_.desktop) {
        parts_.desktop->setOnFullScreenChange({});
        parts_.desktop->setOnActiveChange({});
        parts_.desktop->setOnWorkAreaChange({});
        parts_.desktop->keepOnTop(nullptr);
    }
    if (parts_.sleepWatcher) {
        parts_.sleepWatcher->setOnWake({});
    }
    delete status_;
    status_ = nullptr;
}

QWidget* AppDelegate::settings() const {
    return settings_.get();
}

QList<QScreen*> AppDelegate::currentScreens() const {
    return parts_.screens ? parts_.screens() : QGuiApplication::screens();
}

void AppDelegate::launch(const CommandLineOptions& options) {
    const QPointer<AppDelegate> self(this);

    // The panel and its content first: what follows connects to them.
    panel_ = std::make_unique<WorkspacePanel>();
    panel_->setWindowTitle(QString::fromStdString(model_.title()));
    panel_->stampFirstPaint(parts_.firstPaintFile);
    panel_->onCancel = [self] {
        if (self) {
            self->collapse();
        }
    };
    panel_->onPress = [self] {
        if (self) {
            self->pressed();
        }
    };
    panel_->onShow = [self] {
        if (self && self->parts_.desktop) {
            self->parts_.desktop->keepOutOfLists(*self->panel_->windowHandle());
        }
    };
    content_ = parts_.panelContent ? parts_.panelContent(model_) : PanelContent{};
    if (content_.widget == nullptr) {
        content_.widget = new QWidget;
    }
    panel_->setContent(content_.widget);

    // The model's requests to place, open and close the panel and the settings.
    connect(&model_, &AppModel::reposition, this, &AppDelegate::position);
    connect(&model_, &AppModel::openPanel, this, &AppDelegate::expand);
    connect(&model_, &AppModel::openSettings, this, &AppDelegate::showSettings);
    connect(&model_, &AppModel::collapsePanel, this, &AppDelegate::collapse);

    // The menu serves the tray icon and the panel's own context menu alike: many desktops
    // have no tray.
    buildMenu();
    panel_->setContextMenu(menu_.get());
    offerShortcuts(*menu_, *panel_);
    if (parts_.trayIcon) {
        status_ = new QSystemTrayIcon(trayImage());
        status_->setToolTip(QString::fromStdString(model_.title()));
        status_->setContextMenu(menu_.get());
        connect(status_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                menu_->popup(QCursor::pos());
            }
        });
        status_->show();
    }

    // A card that goes with the clock or a run that ends changes the size with no call to
    // reposition: any change of what the size counts places the panel again, once per turn.
    followScreens();
    connect(&model_, &AppModel::changed, this, [this] { sizeCheck_.start(); });
    if (parts_.sleepWatcher) {
        parts_.sleepWatcher->setOnWake([self] {
            if (self) {
                self->woke();
            }
        });
    }
    if (parts_.desktop) {
        parts_.desktop->setOnFullScreenChange([self] {
            if (self) {
                self->applyVisibility();
            }
        });
        parts_.desktop->setOnActiveChange([self] {
            if (self) {
                self->noteActiveWindow();
            }
        });
        parts_.desktop->setOnWorkAreaChange([self] {
            if (self) {
                self->displayTimer_.start();
            }
        });
        noteActiveWindow();
    }

    // Placed and shown once everything it needs is connected.
    ordered_ = true;
    position();
    applyVisibility();

    // The options last: they may open the panel or the settings, which must stand.
    apply(options);
}

void AppDelegate::handOver(const CommandLineOptions& options) {
    if (options.requestsSomething()) {
        apply(options);
    } else {
        openWorkspace();
    }
}

// In this order: shelf, link, expand, settings.
void AppDelegate::apply(const CommandLineOptions& options) {
    if (!options.shelf.empty()) {
        model_.addToShelf(options.shelf);
    }
    if (options.connectClaude) {
        if (parts_.connectClaude) {
            model_.setClaudeLink(parts_.connectClaude());
        }
        model_.rescan();
    }
    if (options.expanded) {
        expand(true);
    }
    if (options.settings) {
        if (options.settingsTab) {
            model_.setSettingsTab(*options.settingsTab);
        }
        showSettings();
    }
}

void AppDelegate::buildMenu() {
    menu_ = std::make_unique<QMenu>();
    connect(menu_->addAction(tr("Open Workspace")), &QAction::triggered, this, &AppDelegate::openWorkspace);
    QAction* settings = menu_->addAction(tr("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &AppDelegate::showSettings);
    connect(menu_->addAction(tr("Hide Panel")), &QAction::triggered, this, &AppDelegate::hidePanel);
    QAction* quit = menu_->addAction(QStringLiteral("Quit ") + QString::fromStdString(model_.title()));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::quit);
}

// The symbol in a light tone with a dark rim, so it reads on light and dark panels alike.
QIcon AppDelegate::trayImage() const {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, side, side);
        const double size = side;
        const double rim = std::max(1.0, side / 24.0);
        for (const QPointF offset : {QPointF(-rim, 0), QPointF(rim, 0), QPointF(0, -rim), QPointF(0, rim)}) {
            Symbols::draw(painter, box.translated(offset), kTraySymbol, size, QFont::Normal,
                          QColor(0, 0, 0, 110));
        }
        Symbols::draw(painter, box, kTraySymbol, size, QFont::Normal, QColor(245, 245, 245));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void AppDelegate::followScreens() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    const auto later = [this] { displayTimer_.start(); };
    connect(application, &QGuiApplication::screenAdded, this, [this, later](QScreen* screen) {
        watchScreen(screen);
        later();
    });
    connect(application, &QGuiApplication::screenRemoved, this, later);
    connect(application, &QGuiApplication::primaryScreenChanged, this, later);
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
}

void AppDelegate::watchScreen(QScreen* screen) {
    const auto later = [this] { displayTimer_.start(); };
    connect(screen, &QScreen::geometryChanged, this, later);
    connect(screen, &QScreen::availableGeometryChanged, this, later);
}

void AppDelegate::position() {
    if (!panel_) {
        return;
    }
    // The screen the display setting names, else the first.
    const QList<QScreen*> screens = currentScreens();
    std::vector<PanelPlacement::Screen> described;
    for (const QScreen* screen : screens) {
        described.push_back({AppModel::id(screen), screen->geometry(), freeArea(*screen)});
    }
    const std::optional<std::size_t> chosen = PanelPlacement::chooseScreen(described, model_.displayID());
    if (!chosen) {
        return;
    }
    screen_ = screens[static_cast<qsizetype>(*chosen)];
    const PanelPlacement::Screen& screen = described[*chosen];
    const QRect primary = described.front().geometry;

    // No camera housing on these screens.
    model_.setNotchWidth(PanelGeometry::notchWidth(screen.geometry.width(), std::nullopt, std::nullopt));
    model_.setTopBand(PanelPlacement::topBand(screen, primary));
    const Size size = model_.panelSize();
    placedSize_ = size;

    // The island bypasses the window manager to sit above the top panel; the pill is managed.
    const bool island = model_.island();
    panel_->setIsland(island);

    // Shadows are the compositor's to draw. Without one nothing blends: clip to the surface and
    // change size without the spring.
    const bool blended = !parts_.desktop || parts_.desktop->compositing();
    if (content_.allowSpring) {
        content_.allowSpring(blended);
    }

    // The frame last: its size and place follow from all of the above.
    panel_->setGeometry(PanelPlacement::frame(screen, primary, size, island));
    panel_->setShape(!blended ? content_.shape : std::function<QPainterPath()>());
    applyVisibility();
}

void AppDelegate::expand(bool explicitly) {
    model_.expandedByHover = explicitly ? false : !model_.expanded();
    model_.setExpanded(true);
    model_.touch();
    if (explicitly) {
        ordered_ = true;
    }
    position();
    if (explicitly) {
        takeFocus();
    } else if (panel_) {
        panel_->raise();
    }
}

void AppDelegate::collapse() {
    model_.setExpanded(false);
    model_.expandedByHover = false;
    model_.touch();
    releaseFocus();
    position();
}

void AppDelegate::showSettings() {
    // An expanded panel would cover the window's title bar and first rows. The keyboard goes to the
    // settings window, not back to the window the panel took it from.
    if (model_.expanded()) {
        focusReturn_.reset();
        collapse();
    }
    if (!settings_) {
        QWidget* content = parts_.settingsContent ? parts_.settingsContent(model_) : nullptr;
        settings_ = std::make_unique<SettingsWindow>(QString::fromStdString(model_.title()) +
                                                         QStringLiteral(" Settings"),
                                                     content ? content : new QWidget);
        // Centred once; afterwards it keeps the place the user gave it.
        const QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect area = screen->availableGeometry();
            settings_->move(area.center() -
                            QPoint(SettingsWindow::kSize.width() / 2, SettingsWindow::kSize.height() / 2));
        }
        if (menu_) {
            offerShortcuts(*menu_, *settings_);
        }
        // Raised as a pager would raise it, which focus-stealing prevention lets through.
        settings_->onPresented = [this] {
            if (parts_.desktop) {
                parts_.desktop->activate(static_cast<Desktop::WindowId>(settings_->winId()));
            }
        };
    }
    settings_->present();
}

void AppDelegate::displaysChanged() {
    model_.setScreens(currentScreens());
    position();
}

void AppDelegate::woke() {
    model_.tick();
    model_.rescan();
    model_.setScreens(currentScreens());
    position();
}

void AppDelegate::openWorkspace() {
    expand(true);
}

void AppDelegate::hidePanel() {
    ordered_ = false;
    applyVisibility();
}

void AppDelegate::quit() {
    if (parts_.quit) {
        parts_.quit();
    } else {
        QCoreApplication::quit();
    }
}

// Qt reads the desktop's work area only when it changes: with several monitors every screen starts
// out free of panels. The work area is one rectangle for the whole desktop.
QRect AppDelegate::freeArea(const QScreen& screen) const {
    const std::optional<QRect> work = parts_.desktop ? parts_.desktop->workArea() : std::nullopt;
    const QRect free = work ? screen.geometry() & *work : QRect();
    return free.isEmpty() ? screen.availableGeometry() : free;
}

bool AppDelegate::fullScreenHere() const {
    if (!parts_.desktop || !screen_) {
        return false;
    }
    const std::optional<QRect> window = parts_.desktop->fullScreenWindow();
    return window && screen_->geometry().contains(window->center());
}

void AppDelegate::applyVisibility() {
    if (!panel_) {
        return;
    }
    const bool fullScreen = fullScreenHere();
    panel_->setAboveFullScreen(fullScreen && model_.fullscreen());
    const bool wanted = ordered_ && (model_.fullscreen() || !fullScreen);
    if (wanted != panel_->isVisible()) {
        if (wanted) {
            panel_->show();
            panel_->raise();
        } else {
            releaseFocus();
            panel_->hide();
        }
    }
    if (parts_.desktop) {
        parts_.desktop->keepOnTop(panel_->bypassesWindowManager() ? panel_->windowHandle() : nullptr);
    }
}

// The panel itself counts for nothing: as the pill it may become the active window, and while the
// island has the keyboard the window manager reports none.
void AppDelegate::noteActiveWindow() {
    if (!parts_.desktop || !panel_) {
        return;
    }
    const std::optional<Desktop::WindowId> active = parts_.desktop->activeWindow();
    if (active && *active != static_cast<Desktop::WindowId>(panel_->winId())) {
        lastActive_ = active;
    }
}

// Each time, so the keyboard goes back to the window the user was in last, also when they went on
// to another window (or the settings window) since the panel first took it.
void AppDelegate::takeFocus() {
    if (!panel_ || !panel_->isVisible()) {
        return;
    }
    const auto own = static_cast<Desktop::WindowId>(panel_->winId());
    noteActiveWindow();
    focused_ = true;
    focusReturn_ = lastActive_;
    panel_->setAcceptsFocus(true);
    panel_->raise();
    panel_->activateWindow();
    // A managed window may meet the window manager's focus-stealing prevention.
    if (!panel_->bypassesWindowManager() && parts_.desktop) {
        parts_.desktop->activate(own);
    }
}

// Decided by what the desktop reports, not by Qt's focus window: that one still names the old
// window until the window system's focus event for the panel arrives.
void AppDelegate::releaseFocus() {
    if (!focused_) {
        return;
    }
    focused_ = false;
    panel_->setAcceptsFocus(false);
    noteActiveWindow();
    // The user may have moved on to another window meanwhile; that one keeps the keyboard.
    if (parts_.desktop && focusReturn_ && lastActive_ == focusReturn_) {
        parts_.desktop->activate(*focusReturn_);
    }
    focusReturn_.reset();
}

// A click in an open panel gives it the keyboard; whether it was opened by hovering stays as it is.
void AppDelegate::pressed() {
    if (model_.expanded()) {
        takeFocus();
    }
}

} // namespace orlavo
