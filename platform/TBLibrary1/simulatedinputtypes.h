#pragma once

// Arguments shared by the simulated keyboard and mouse.

// How an event is produced. Every caller passes SimulateBySendInput (1); the
// value is accepted for its form and does not change what is sent.
enum SimulateFunction {
    SimulateByEvent = 0,
    SimulateBySendInput = 1,
};

// The buttons of the mouse actions, numbered as the actions store them.
enum MouseButton {
    MouseLeftButton = 0,
    MouseRightButton = 1,
    MouseVerticalWheel = 2,
    MouseHorizontalWheel = 3,
    MouseSideButton1 = 4,
    MouseSideButton2 = 5,
};
