#include "TBStore/tbstore.h"

// The page is loaded again for the model now shown, without bringing the
// window forward.
void TBStore::reloadStore()
{
    reloading = true;
    loadStore(defaultDisplay);
}
