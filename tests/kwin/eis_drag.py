#!/usr/bin/env python3
"""Drags with the pointer as a user does, through KWin's input: a libei sender on the EIS connection whose
file descriptor KWin handed out (org.kde.KWin.EIS.RemoteDesktop.connectToEIS), inherited as `fd`.

    eis_drag.py FD X1 Y1 X2 Y2 [KEY]

Holds the key (an evdev code, such as 125 for the Meta key, KWin's modifier for moving windows) if one is
given, presses the left button at (X1, Y1), moves there to (X2, Y2) in steps, releases both. Coordinates
are KWin's layout. Exits 0 once everything is sent and KWin has seen it, 1 when no device came.
"""
import ctypes
import select
import sys
import time

EVENT_SEAT_ADDED = 3
EVENT_DEVICE_ADDED = 5
EVENT_DEVICE_RESUMED = 8
CAP_POINTER_ABSOLUTE = 1 << 1
CAP_KEYBOARD = 1 << 2
CAP_BUTTON = 1 << 5
BTN_LEFT = 0x110

ei = ctypes.CDLL("libei.so.1")
for name in ("ei_new_sender", "ei_get_event", "ei_event_get_seat", "ei_event_get_device", "ei_device_ref"):
    getattr(ei, name).restype = ctypes.c_void_p
for name in ("ei_get_event",):
    getattr(ei, name).argtypes = [ctypes.c_void_p]
ei.ei_event_get_type.argtypes = [ctypes.c_void_p]
ei.ei_event_get_seat.argtypes = [ctypes.c_void_p]
ei.ei_event_get_device.argtypes = [ctypes.c_void_p]
ei.ei_event_unref.argtypes = [ctypes.c_void_p]
ei.ei_device_ref.argtypes = [ctypes.c_void_p]
ei.ei_device_has_capability.argtypes = [ctypes.c_void_p, ctypes.c_int]
ei.ei_device_has_capability.restype = ctypes.c_bool
ei.ei_device_start_emulating.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
ei.ei_device_stop_emulating.argtypes = [ctypes.c_void_p]
ei.ei_device_frame.argtypes = [ctypes.c_void_p, ctypes.c_uint64]
ei.ei_device_pointer_motion_absolute.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_double]
ei.ei_device_button_button.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_bool]
ei.ei_device_keyboard_key.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_bool]
ei.ei_now.argtypes = [ctypes.c_void_p]
ei.ei_now.restype = ctypes.c_uint64
ei.ei_configure_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
ei.ei_setup_backend_fd.argtypes = [ctypes.c_void_p, ctypes.c_int]
ei.ei_get_fd.argtypes = [ctypes.c_void_p]
ei.ei_dispatch.argtypes = [ctypes.c_void_p]

fd = int(sys.argv[1])
x1, y1, x2, y2 = (float(v) for v in sys.argv[2:6])
key = int(sys.argv[6]) if len(sys.argv) > 6 else None

context = ei.ei_new_sender(None)
ei.ei_configure_name(context, b"quillamore-test")
if ei.ei_setup_backend_fd(context, fd) != 0:
    sys.exit(1)

devices = []
resumed = set()


def pump(seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        select.select([ei.ei_get_fd(context)], [], [], left)
        ei.ei_dispatch(context)
        while True:
            event = ei.ei_get_event(context)
            if not event:
                break
            kind = ei.ei_event_get_type(event)
            if kind == EVENT_SEAT_ADDED:
                ei.ei_seat_bind_capabilities(ctypes.c_void_p(ei.ei_event_get_seat(event)),
                                             ctypes.c_int(CAP_POINTER_ABSOLUTE), ctypes.c_int(CAP_BUTTON),
                                             ctypes.c_int(CAP_KEYBOARD), ctypes.c_void_p(None))
            elif kind == EVENT_DEVICE_ADDED:
                devices.append(ei.ei_device_ref(ctypes.c_void_p(ei.ei_event_get_device(event))))
            elif kind == EVENT_DEVICE_RESUMED:
                resumed.add(ei.ei_event_get_device(event))
            ei.ei_event_unref(event)


def ready(cap):
    for d in devices:
        if d in resumed and ei.ei_device_has_capability(d, cap):
            return d
    return None


deadline = time.monotonic() + 5
while time.monotonic() < deadline and not (ready(CAP_POINTER_ABSOLUTE) and ready(CAP_BUTTON) and
                                           (key is None or ready(CAP_KEYBOARD))):
    pump(0.05)
pointer, button, keyboard = ready(CAP_POINTER_ABSOLUTE), ready(CAP_BUTTON), ready(CAP_KEYBOARD)
if not pointer or not button or (key is not None and not keyboard):
    sys.exit(1)

used = {pointer, button} | ({keyboard} if key is not None else set())
for sequence, d in enumerate(used, start=1):
    ei.ei_device_start_emulating(d, sequence)


def send(device, act):
    act(device)
    ei.ei_device_frame(device, ei.ei_now(context))
    ei.ei_dispatch(context)
    pump(0.02)


send(pointer, lambda d: ei.ei_device_pointer_motion_absolute(d, x1, y1))
if key is not None:
    send(keyboard, lambda d: ei.ei_device_keyboard_key(d, key, True))
send(button, lambda d: ei.ei_device_button_button(d, BTN_LEFT, True))
steps = 20
for i in range(1, steps + 1):
    x = x1 + (x2 - x1) * i / steps
    y = y1 + (y2 - y1) * i / steps
    send(pointer, lambda d: ei.ei_device_pointer_motion_absolute(d, x, y))
send(button, lambda d: ei.ei_device_button_button(d, BTN_LEFT, False))
if key is not None:
    send(keyboard, lambda d: ei.ei_device_keyboard_key(d, key, False))
for d in used:
    ei.ei_device_stop_emulating(d)
pump(0.2)
sys.exit(0)
