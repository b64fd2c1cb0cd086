/* QCefHelperLauncher: the engine starts each of its helper processes through
 * this program (see QCefContext). It asks the kernel to end it with SIGKILL
 * when its parent, the program, is gone, however that ends (a kill -9
 * included), and then becomes the real helper, named by QCEF_HELPER_PROCESS;
 * the request is kept across exec. Plain C: it runs for every helper start. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    const char* helper = getenv("QCEF_HELPER_PROCESS");
    if (argc < 1 || !helper || !*helper || strcmp(helper, argv[0]) == 0) {
        fprintf(stderr, "QCefHelperLauncher: QCEF_HELPER_PROCESS names no helper\n");
        return 127;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    argv[0] = (char*)helper;
    execv(helper, argv);
    perror("QCefHelperLauncher: cannot run the helper");
    return 127;
}
