/*
 * Places child widgets along the edges of their parent and runs forms as plain windows, as modal
 * dialogs or as pages docked in another widget. A parent's AlignLayout keeps one entry per child,
 * and setGeometry hands out the free rectangle edge by edge. Form stores its border, icon and
 * on-top choices, and applyFlags turns them into window flags unless the form is docked. ShowModal
 * first offers the form to the dialog backend and otherwise runs a local event loop, which loop_
 * exposes so that a modal result or a close can end it.
 */
#include "runtime/ui/forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "runtime/ui/dialogs.h"

namespace rt::ui {

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string us(const QString& s) { return s.toUtf8().toStdString(); }

// --- AlignLayout -------------------------------------------------------------

AlignLayout::AlignLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

AlignLayout::~AlignLayout() {
  // A QLayout subclass must delete its own items. Only the QLayoutItem wrappers go here; the
  // widgets belong to their parent widget.
  for (Entry& e : items_) delete e.item;
}

void AlignLayout::add(QWidget* w, Align align, int extent) {
  // Makes w a child of the widget this layout manages, which the layout needs before it can
  // position w.
  addChildWidget(w);
  items_.push_back({new QWidgetItem(w), align, extent});
  invalidate();
}

// A known widget keeps its place in items_, so its order among siblings on the same edge does not
// change. An unknown one is appended.
void AlignLayout::SetAlign(QWidget* w, Align align, int extent) {
  for (Entry& e : items_)
    if (e.item->widget() == w) {
      e.align = align;
      e.extent = extent;
      invalidate();
      return;
    }
  add(w, align, extent);
}

// Items that arrive through the plain QLayout interface carry no alignment, so they fill the
// remaining space.
void AlignLayout::addItem(QLayoutItem* item) { items_.push_back({item, Align::Client, 0}); }

QLayoutItem* AlignLayout::itemAt(int index) const {
  // Null past the end is part of the QLayout contract: Qt walks the items by raising the index
  // until it gets null.
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(index)].item;
}

QLayoutItem* AlignLayout::takeAt(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  // Ownership passes to the caller, so the item is not deleted here. QLayout::removeWidget, which
  // undock uses, comes through this method.
  QLayoutItem* item = items_[static_cast<std::size_t>(index)].item;
  items_.erase(items_.begin() + index);
  return item;
}

int AlignLayout::count() const { return static_cast<int>(items_.size()); }

int AlignLayout::extentOf(const Entry& e, bool vertical) const {
  // A zero or negative extent falls back to the size hint.
  if (e.extent > 0) return e.extent;
  QSize hint = e.item->sizeHint();
  return vertical ? hint.height() : hint.width();
}

// Heights of Top and Bottom children add up, as do widths of Left and Right ones. For a Top of
// extent 30, then a Left of extent 100, then a Client hinting 200 by 150, with smaller hints on
// the first two, the result is 300 wide and 180 high.
QSize AlignLayout::sizeHint() const {
  int top = 0, left = 0, clientW = 0, clientH = 0;
  for (const Entry& e : items_) {
    // Hidden widgets count as empty and take no room, here and in the other passes over items_.
    if (e.item->isEmpty()) continue;
    switch (e.align) {
      case Align::Top:
      case Align::Bottom:
        top += extentOf(e, true);
        clientW = std::max(clientW, e.item->sizeHint().width());
        break;
      case Align::Left:
      case Align::Right:
        left += extentOf(e, false);
        clientH = std::max(clientH, e.item->sizeHint().height());
        break;
      case Align::Client:
        clientW = std::max(clientW, e.item->sizeHint().width() + left);
        clientH = std::max(clientH, e.item->sizeHint().height());
        break;
      case Align::None: break;
    }
  }
  return {std::max(clientW, left), top + clientH};
}

// Only the edge bands count, so Client children may be squeezed down to nothing.
QSize AlignLayout::minimumSize() const {
  int top = 0, left = 0;
  for (const Entry& e : items_) {
    if (e.item->isEmpty()) continue;
    if (e.align == Align::Top || e.align == Align::Bottom) top += extentOf(e, true);
    if (e.align == Align::Left || e.align == Align::Right) left += extentOf(e, false);
  }
  return {left, top};
}

void AlignLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // r is the space still free. Each band placed below cuts its own part off it.
  QRect r = rect.marginsRemoved(contentsMargins());
  // The passes go by alignment, not by order of adding, so Top and Bottom take the full width
  // before Left and Right share what is between them. In 400 by 300 with Top 30, Bottom 20 and
  // Left 100, Left is 250 high and Client gets 300 by 250.
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (const Entry& e : items_) {
      if (e.align != pass || e.item->isEmpty()) continue;
      switch (pass) {
        case Align::Top: {
          // A band gets no more than what is left: 40 wanted with 25 free gives 25, and with
          // nothing free it gives 0.
          int h = std::min(extentOf(e, true), std::max(0, r.height()));
          e.item->setGeometry(QRect(r.left(), r.top(), r.width(), h));
          r.setTop(r.top() + h);
          break;
        }
        case Align::Bottom: {
          int h = std::min(extentOf(e, true), std::max(0, r.height()));
          // QRect's bottom() is the last row inside the rectangle, hence the + 1. With rows 0 to
          // 99 free, a band of 20 starts at 80 and the free part then ends at 79. Right works the
          // same way with columns.
          e.item->setGeometry(QRect(r.left(), r.bottom() - h + 1, r.width(), h));
          r.setBottom(r.bottom() - h);
          break;
        }
        case Align::Left: {
          int w = std::min(extentOf(e, false), std::max(0, r.width()));
          e.item->setGeometry(QRect(r.left(), r.top(), w, r.height()));
          r.setLeft(r.left() + w);
          break;
        }
        case Align::Right: {
          int w = std::min(extentOf(e, false), std::max(0, r.width()));
          e.item->setGeometry(QRect(r.right() - w + 1, r.top(), w, r.height()));
          r.setRight(r.right() - w);
          break;
        }
        // r is not reduced here, so several Client children get the same rectangle and overlap, as
        // a docked page does with other content.
        case Align::Client: e.item->setGeometry(r); break;
        case Align::None: break;
      }
    }
  }
}

AlignLayout* alignLayout(QWidget* parent) {
  if (auto* l = dynamic_cast<AlignLayout*>(parent->layout())) return l;
  // The constructor installs the layout on parent, which then owns it. A widget holds one layout,
  // so parent must not already have one of another kind.
  return new AlignLayout(parent);
}

void SetAlign(QWidget* w, Align align, int extent) {
  // A widget without a parent has nothing to be aligned in, and the call does nothing.
  if (QWidget* p = w->parentWidget()) alignLayout(p)->SetAlign(w, align, extent);
}

// --- Panel -------------------------------------------------------------------

Panel::Panel(QWidget* parent, const char* name, std::string_view caption) : QFrame(parent), caption_(qs(caption)) {
  setObjectName(QString::fromLatin1(name));
  alignLayout(this);
  SetBevel(Bevel::Raised);
}

void Panel::SetCaption(std::string_view caption) {
  caption_ = qs(caption);
  update();
}

void Panel::SetBevel(Bevel outer) {
  switch (outer) {
    case Bevel::None: setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    case Bevel::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
  }
  setLineWidth(1);
}

void Panel::SetColor(const QColor& background) {
  QPalette p = palette();
  p.setColor(QPalette::Window, background);
  setPalette(p);
  // Without this a child widget would not paint its Window colour, and the colour set above would
  // not show.
  setAutoFillBackground(true);
}

void Panel::SetFontColor(const QColor& color) {
  // Changes one role in a copy of the current palette, so a background set by SetColor is kept.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

QSize Panel::sizeHint() const {
  QSize s = QFrame::sizeHint();
  if (!caption_.isEmpty()) {
    QSize t = fontMetrics().size(0, caption_);
    // Leaves room around the caption: a text of 100 by 15 asks for at least 116 by 27.
    s = s.expandedTo(QSize(t.width() + 16, t.height() + 12));
  }
  return s;
}

void Panel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
}

// --- Form --------------------------------------------------------------------

Form::Form(const char* name, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  // A form paints its own background, so a docked page covers the panel it
  // is docked in (and the panel's caption).
  setAutoFillBackground(true);
  alignLayout(this);
  // The flags make the form a window even when it has a parent, so it opens on its own and not
  // inside that parent.
  applyFlags();
}

Form::~Form() {
  if (loop_) loop_->quit();
}

void Form::SetCaption(std::string_view caption) { setWindowTitle(qs(caption)); }
std::string Form::Caption() const { return us(windowTitle()); }

void Form::SetBorderStyle(BorderStyle style) {
  border_ = style;
  applyFlags();
}

void Form::SetBorderIcons(bool shown) {
  borderIcons_ = shown;
  applyFlags();
}

void Form::SetStayOnTop(bool onTop) {
  onTop_ = onTop;
  applyFlags();
}

void Form::SetClientSize(int width, int height) { resize(width, height); }

void Form::applyFlags() {
  // Window flags would tear a docked page out of its panel. The choices stay in the fields, and
  // undock applies them.
  if (dockedIn_) return;
  // Changing the flags of a visible window hides it, so it is shown again at the end, which also
  // runs FormShow again.
  bool wasVisible = isVisible();
  Qt::WindowFlags f = Qt::Window;
  switch (border_) {
    case BorderStyle::Sizeable: f |= Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint; break;
    case BorderStyle::Dialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::Single: f |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::ToolWindow: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case BorderStyle::None: f |= Qt::FramelessWindowHint; break;
  }
  if (!borderIcons_ && border_ != BorderStyle::None) {
    // Clearing the hints is not enough by itself: CustomizeWindowHint keeps Qt from adding its
    // default frame buttons back.
    f &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  }
  if (onTop_) f |= Qt::WindowStaysOnTopHint;
  if (parentWidget() && !(f & Qt::Window)) f |= Qt::Window;
  setWindowFlags(f);
  if (wasVisible) show();
}

void Form::placeOnScreen() {
  if (placed_ || dockedIn_) return;
  // Placement happens once per form, so a later Show leaves the window where the user moved it. A
  // docked form returns earlier and keeps its turn for when it is a window.
  placed_ = true;
  if (position_ == FormPosition::Designed) return;
  // Stays null when no other main window is visible, and the form is then centred on its screen.
  QWidget* main = nullptr;
  if (position_ == FormPosition::MainFormCenter)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MainWindowForm*>(w) && w->isVisible() && w != this) main = w;
  QRect area;
  if (main) area = main->frameGeometry();
  else if (QScreen* s = screen()) area = s->availableGeometry();
  else return;
  QRect g = frameGeometry();
  // The frame is centred, not the client area, because move() positions the frame. A frame of 400
  // by 300 in an area of 1920 by 1040 at the origin lands at 760, 370.
  g.moveCenter(area.center());
  move(g.topLeft());
}

void Form::Show() {
  placeOnScreen();
  show();
  raise();
  activateWindow();
}

void Form::Hide() { hide(); }

void Form::Close() { close(); }

void Form::SetModalResult(int result) {
  modalResult_ = result;
  // Outside a modal loop the value is only stored, and mrNone never ends a running loop.
  if (loop_ && result != mrNone) {
    hide();
    loop_->quit();
  }
}

void Form::SetButtonModalResult(QAbstractButton* button, int result) {
  // Queued after the handlers that the form's code connected first.
  connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

int Form::ShowModal() {
  modalResult_ = mrNone;
  int answered = mrNone;
  // A backend that takes the form supplies the answer itself, and the event loop below is not
  // entered.
  if (dialogBackend().runModal(*this, answered)) {
    modalResult_ = answered;
    return answered;
  }
  // Qt applies a change of modality only when the window is next shown, so a visible form is
  // hidden first.
  if (isVisible()) hide();
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // Set before Show, so that a result set from FormShow already hides the form.
  loop_ = &loop;
  Show();
  // Quitting a loop that has not started has no effect, so a result set during Show must skip exec
  // or the loop would wait for good.
  if (modalResult_ == mrNone) loop.exec(QEventLoop::DialogExec);
  // The loop lives on this stack frame, so the pointer must not outlast it.
  loop_ = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  return modalResult_;
}

void Form::dockInto(QWidget* panel) {
  if (dockedIn_ == panel) {
    show();
    return;
  }
  if (dockedIn_) undock();
  hide();
  setParent(panel, Qt::Widget);
  // Set before show, so FormShow already sees the form as docked.
  dockedIn_ = panel;
  alignLayout(panel)->SetAlign(this, Align::Client);
  show();
}

void Form::undock() {
  if (!dockedIn_) return;
  hide();
  if (auto* l = dynamic_cast<AlignLayout*>(dockedIn_->layout())) l->removeWidget(this);
  // Must be cleared before applyFlags, which does nothing for a docked form. The form was hidden
  // above, so applyFlags does not show it again.
  dockedIn_ = nullptr;
  setParent(nullptr);
  applyFlags();
}

Form* Form::dockedForm(QWidget* panel) {
  for (Form* f : panel->findChildren<Form*>(QString(), Qt::FindDirectChildrenOnly))
    if (f->dockedIn_ == panel) return f;
  return nullptr;
}

void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimizing, and
  // do not count as FormShow.
  if (!event->spontaneous()) FormShow();
}

bool Form::event(QEvent* event) {
  // Qt sends WindowActivate to the children of a window too, so a docked page would otherwise
  // report each activation of its host.
  if (event->type() == QEvent::WindowActivate && !dockedIn_) FormActivate();
  return QWidget::event(event);
}

void Form::closeEvent(QCloseEvent* event) {
  // A refusal leaves the window open and a modal loop running.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  if (loop_) {
    // A result that was set before or in FormClose is kept; mrCancel only fills in for none.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    loop_->quit();
  }
}

// Keys arrive here only when the focused child did not take them.
void Form::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier && default_ &&
      default_->isEnabled() && default_->isVisible()) {
    default_->click();
    return;
  }
  // A cancel button that is set but disabled also blocks closing by Escape, since the next test
  // wants no cancel button at all.
  if (event->key() == Qt::Key_Escape && cancel_ && cancel_->isEnabled()) {
    cancel_->click();
    return;
  }
  if (event->key() == Qt::Key_Escape && !cancel_ && closeOnEscape_ && !dockedIn_) {
    Close();
    return;
  }
  // The base class ignores the key, so from a docked page it travels on to the host form.
  QWidget::keyPressEvent(event);
}

// --- MainWindowForm ----------------------------------------------------------

MainWindowForm::MainWindowForm(const char* name, QWidget* parent) : Form(name, parent), menuBar_(new QMenuBar(this)) {
  menuBar_->setObjectName(QStringLiteral("MainMenu"));
  // QLayout takes the menu bar's height off the rectangle before it calls setGeometry, so
  // AlignLayout needs no entry for it.
  client()->setMenuBar(menuBar_);
}

void MainWindowForm::closeEvent(QCloseEvent* event) {
  Form::closeEvent(event);
  // The event stays ignored when FormCloseQuery refuses, and the program then goes on.
  if (event->isAccepted()) QCoreApplication::quit();
}

// --- SplashForm --------------------------------------------------------------

SplashForm::SplashForm(const char* name, QWidget* parent) : Form(name, parent) {
  SetBorderStyle(BorderStyle::None);
  SetStayOnTop(true);
  SetPosition(FormPosition::ScreenCenter);
}

// User input is delivered too, so handlers can run inside the caller before this returns.
void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace rt::ui
