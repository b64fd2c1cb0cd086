#include "TBStore/tbstore.h"

// The store page comes with the store's own work.
void TBStore::reloadStore()
{
}
