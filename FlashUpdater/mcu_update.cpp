/*
 * Re-emits the data pointer it receives as my_Send_Data, leaving the window unused.
 */
#include "mcu_update.h"

void MCU_Update::my_Ready_Send_Data(FlashUpdater* window, unsigned char* data)
{
    Q_UNUSED(window);
    emit my_Send_Data(data);
}
