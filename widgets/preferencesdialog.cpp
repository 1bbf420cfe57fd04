/*
 * Holds each settings page in a list and a stack, keyed by a name under which its save() object
 * goes into one JSON document. showEvent snapshots that document. Save only accepts, leaving the
 * pages as edited. Cancel rebuilds the snapshot, takes each page's programKeys from its current
 * state, and loads the result back.
 */
#include "preferencesdialog.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(QWidget *parent)
    : QDialog(parent)
    , _buttons(this)
    , _pageList(this)
    , _pageStack(this)
    , _generalPage(this)
    , _mapEditorPage(this)
{
    setWindowTitle("Preferences");
    setModal(true);

    _pageList.setSelectionMode(QAbstractItemView::SingleSelection);
    _pageList.setIconSize(QSize(24, 24));
    _pageList.setResizeMode(QListView::Adjust);
    _pageStack.setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    auto *row = new QHBoxLayout();
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(&_pageList, 0, Qt::AlignLeft);
    // A huge stretch lets the stack take all the spare width while the list keeps its fixed width.
    row->addWidget(&_pageStack, 100000);
    layout->addLayout(row);
    layout->addWidget(&_buttons);

    addPage("general", &_generalPage);
    addPage("mapEditor", &_mapEditorPage);
    // As wide as the longest page name, not the list's default 256 pixels.
    _pageList.setFixedWidth(_pageList.sizeHintForColumn(0) + 2 * _pageList.frameWidth() + 8);

    _buttons.addButton(new QPushButton("Save"), QDialogButtonBox::AcceptRole);
    _buttons.addButton(new QPushButton("Cancel"), QDialogButtonBox::RejectRole);
    connect(&_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&_buttons, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);

    connect(&_pageList, &QListWidget::itemSelectionChanged, this, &PreferencesDialog::changePage);

    resize(800, 400);
}

void PreferencesDialog::addPage(const QString &key, BasePreferencesPage *page)
{
    _pageList.addItem(new QListWidgetItem(page->windowIcon(), page->windowTitle()));
    _pageStack.addWidget(page);
    _pages.insert(key, page);
    // Selected again on every add, so the first page stays current.
    _pageList.setCurrentRow(0);
}

void PreferencesDialog::changePage()
{
    const QList<QListWidgetItem *> selected = _pageList.selectedItems();
    if (selected.isEmpty())
        return;
    const QString title = selected.first()->text();
    // Pages are matched by title, so the first page with the selected title wins.
    for (int i = 0; i < _pageStack.count(); ++i) {
        if (_pageStack.widget(i)->windowTitle() == title) {
            _pageStack.setCurrentIndex(i);
            return;
        }
    }
}

QJsonDocument PreferencesDialog::toJson() const
{
    QJsonObject object;
    for (auto it = _pages.constBegin(); it != _pages.constEnd(); ++it) {
        // Pages already destroyed are skipped, as their QPointer reads null.
        if (it.value())
            object.insert(it.key(), it.value()->save());
    }
    return QJsonDocument(object);
}

void PreferencesDialog::fromJson(const QJsonDocument &document)
{
    // An array or "{}" is as good as no file: it names no page.
    if (document.isNull() || document.isEmpty() || !document.isObject())
        return;
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return;
    for (auto it = _pages.constBegin(); it != _pages.constEnd(); ++it) {
        if (it.value())
            it.value()->load(object.value(it.key()).toObject());
    }
}

void PreferencesDialog::showEvent(QShowEvent *event)
{
    // Taken before the base class shows the window, so it holds the state from before any edit.
    _snapshot = toJson();
    QDialog::showEvent(event);
}

void PreferencesDialog::reject()
{
    // Only what the pages show goes back. The update check may have stored a
    // date or a skipped version, and written the file, while the dialog was
    // open: the snapshot's older values would undo that.
    if (_snapshot.isObject()) {
        // Example: snapshot section {theme: dark, check: A}, current {theme: light, check: B},
        // programKeys [check] give {theme: dark, check: B} to load.
        QJsonObject restored = _snapshot.object();
        for (auto it = _pages.constBegin(); it != _pages.constEnd(); ++it) {
            if (!it.value())
                continue;
            QJsonObject shown = restored.value(it.key()).toObject();
            const QJsonObject current = it.value()->save();
            for (const QString &key : it.value()->programKeys())
                shown.insert(key, current.value(key));
            restored.insert(it.key(), shown);
        }
        fromJson(QJsonDocument(restored));
    }
    // Cleared so the next show starts from a fresh snapshot.
    _snapshot = QJsonDocument();
    QDialog::reject();
}
