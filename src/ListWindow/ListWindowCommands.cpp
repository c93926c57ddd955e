// The list window's commands: add, remove, change case, rename and clear codes.
#include "ListWindow/ListWindow.h"

void ListWindow::SelectItemsToAdd::run(const StoreState&, AnyStore&) const {}
void ListWindow::SelectContainersToAdd::run(const StoreState&, AnyStore&) const {}
void ListWindow::RemoveSelectedItems::run(const StoreState&, AnyStore&) const {}
void ListWindow::ChangeCaseFormat::run(const StoreState&, AnyStore&) const {}
void ListWindow::RenameItems::run(const StoreState&, AnyStore&) const {}
void ClearCreatorCommand::run(const StoreState&, AnyStore&) const {}
void ClearTypeCommand::run(const StoreState&, AnyStore&) const {}
