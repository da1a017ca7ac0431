// What the key bindings editor shows and how a press becomes a key name: the action groups, the option
// choices, the sensitivity ranges, the display labels of key names, the key names of keyboard and mouse
// presses, and the list edits of a capture. Pure: the unit tests import this module directly.

const action = (key, label, pad, description) => ({ key, label, pad, description });

export const ACTION_GROUPS = [
  {
    title: 'Native PC Actions', collapsible: false,
    actions: [
      action('Headlights', 'Headlights', 'Native', 'Toggles vehicle headlights without ducking (H by default).'),
      action('QuickThrow', 'Quick Throw / Detonate', 'Native', 'Throws equipped throwable while aiming and detonates explosives (G by default).'),
      action('SwitchShoulder', 'Swap Camera Shoulder', 'Native', 'Swaps left/right aiming shoulder without jumping (X by default).'),
      action('Dive', 'Dive Underwater', 'Native', 'Dives underwater while swimming (Ctrl by default).'),
      action('VehicleAim', 'Drive-By Aim', 'Native', 'Aims from cars and boats without braking or opening the Weapon Wheel (RMB by default).'),
      action('Focus', 'Focus / Special Ability', 'LS+RS', 'Single-button Focus / Special trigger (CapsLock or Mouse4 by default).'),
    ],
  },
  {
    title: 'Vehicles & Aircraft', collapsible: false,
    actions: [
      action('Handbrake', 'Handbrake', 'Car A', 'Car handbrake while driving; Space stays Jump on foot and boats.'),
      action('AircraftYawLeft', 'Aircraft Yaw Left', 'Air X', 'Rudder yaw left while flying planes, helicopters, or blimps (Q by default).'),
      action('AircraftYawRight', 'Aircraft Yaw Right', 'Air B', 'Rudder yaw right while flying planes, helicopters, or blimps (E by default).'),
    ],
  },
  {
    title: 'Movement & Sprint', collapsible: false,
    actions: [
      action('MoveUp', 'Move Forward / Accelerate', 'LS Up', 'Walk, run, or accelerate vehicles forward.'),
      action('MoveDown', 'Move Backward / Brake', 'LS Down', 'Walk backward or brake/reverse vehicles.'),
      action('MoveLeft', 'Move Left / Steer Left', 'LS Left', 'Strafe or steer left.'),
      action('MoveRight', 'Move Right / Steer Right', 'LS Right', 'Strafe or steer right.'),
      action('Sprint', 'Auto-Sprint Key (Optional)', 'Sprint', 'Optional extra auto-sprint key (Shift already sprints via A on Classic scheme).'),
    ],
  },
  {
    title: 'Combat & Actions', collapsible: false,
    actions: [
      action('RT', 'Fire / Attack', 'RT', 'Primary trigger (shoot on foot, fire in vehicles).'),
      action('LT', 'Aim / Brake', 'LT', 'Left trigger (aim on foot, cinematic speed down).'),
      action('A', 'Run / Sprint / Confirm', 'A', 'Hold Shift to run/sprint on Classic scheme; Enter confirms menus.'),
      action('B', 'Reload / Cancel / Melee', 'B', 'Reload weapon, melee, or go back in menus.'),
      action('X', 'Jump / Climb / Boat Jump', 'X', 'Jump, climb, boat jump, or Cinematic Auto Drive.'),
      action('Y', 'Enter / Exit Vehicle', 'Y', 'Enter, hijack, or exit vehicles.'),
      action('LB', 'Weapon Wheel', 'LB', 'Hold Tab for Weapon Wheel (mouse selects; scroll cycles items).'),
      action('RB', 'Cover / Car Fire', 'RB', 'Take cover on foot or fire from vehicles.'),
      action('LS', 'Crouch / Horn / Gear', 'LS', 'Crouch on foot, horn in cars, landing gear in aircraft.'),
      action('RS', 'Look Behind', 'RS', 'Look behind on foot and in vehicles (C or Middle Click).'),
    ],
  },
  {
    title: 'Menus & D-Pad', collapsible: false,
    actions: [
      action('Menu', 'Pause Menu', 'Menu', 'Opens the game pause menu and map.'),
      action('View', 'Change Camera', 'View', 'Cycles camera distance and first-person view.'),
      action('DpadUp', 'D-Pad Up / Phone', 'D-Up', 'Opens phone / navigates up.'),
      action('DpadDown', 'D-Pad Down', 'D-Down', 'Character wheel / radar zoom.'),
      action('DpadLeft', 'D-Pad Left', 'D-Left', 'Left contextual action / radio.'),
      action('DpadRight', 'Interact / D-Pad Right', 'D-Right', 'Context interact, partner menu, and headlights fallback (E or Right).'),
    ],
  },
  {
    title: 'Minigame Right-Stick Controls', collapsible: true,
    subtitle: 'Hold Alt + mouse or use I/J/K/L for 360° minigames (hotwiring, lockpicking, fishing)',
    actions: [
      action('RightStickMouse', 'Hold for Mouse Right-Stick', '360° RS', 'Hold Alt to steer the 360° Right Stick with mouse during hotwiring, lockpicking, or fishing (auto-activates in detected minigames).'),
      action('LookUp', 'Right Stick Up', 'RS Up', 'Keyboard Right Stick up fallback (I by default).'),
      action('LookDown', 'Right Stick Down', 'RS Down', 'Keyboard Right Stick down fallback (K by default).'),
      action('LookLeft', 'Right Stick Left', 'RS Left', 'Keyboard Right Stick left fallback (J by default).'),
      action('LookRight', 'Right Stick Right', 'RS Right', 'Keyboard Right Stick right fallback (L by default).'),
    ],
  },
];

export const ACTIONS_BY_KEY = new Map(ACTION_GROUPS.flatMap((g) => g.actions).map((a) => [a.key, a]));

// The segmented options: the Bindings field, its click attribute, and its buttons in order.
export const OPTION_CHOICES = {
  prompts: [
    { value: 'auto', label: 'Auto (PC)' }, { value: 'keys', label: 'PC Keys' },
    { value: 'xbox', label: 'Xbox' }, { value: 'playstation', label: 'PlayStation' },
  ],
  vehicleAutoCenter: [{ value: 'auto', label: 'Auto (1.5s)' }, { value: 'off', label: 'Off' }, { value: 'on', label: 'Stock' }],
  sprintMode: [
    { value: 'tap', label: 'Tap A' }, { value: 'holda', label: 'Hold A' },
    { value: 'click', label: 'Click LS' }, { value: 'hold', label: 'Hold LS' },
  ],
};

// The two sensitivities: the slider's range and the number field's range (the accepted values).
export const SENSITIVITY_RANGES = {
  aimSensitivity: { slider: { min: 0.0001, max: 0.01, step: 0.0001 }, number: { min: 0.00005, max: 0.05, step: 0.0001 } },
  sensitivity: { slider: { min: 0.01, max: 0.5, step: 0.005 }, number: { min: 0.005, max: 5, step: 0.005 } },
};

// A typed sensitivity, clamped to its field's range; null for anything that is not a number above zero.
export function committedSensitivity(field, text) {
  const range = SENSITIVITY_RANGES[field];
  const value = typeof text === 'number' ? text : Number(String(text ?? '').trim() || NaN);
  if (!range || !Number.isFinite(value) || !(value > 0)) return null;
  return Math.min(range.number.max, Math.max(range.number.min, value));
}

// Where the slider stands for a value, and its filled part in percent.
export function sliderReading(field, value) {
  const { min, max } = SENSITIVITY_RANGES[field].slider;
  const number = Number(value);
  const position = Number.isFinite(number) ? Math.min(max, Math.max(min, number)) : min;
  const fill = Number.isFinite(number) ? ((number - min) / (max - min)) * 100 : 0;
  return { position, fill: Math.min(100, Math.max(0, fill)) };
}

// ---- Key names ---------------------------------------------------------------------------------------

const DISPLAY_LABELS = {
  Mouse1: 'LMB', Mouse2: 'RMB', Mouse3: 'MMB', Mouse4: 'MB4', Mouse5: 'MB5', WheelUp: 'Wheel ↑', WheelDown: 'Wheel ↓',
  CapsLock: 'Caps', Backspace: 'Bksp', Left: '←', Up: '↑', Right: '→', Down: '↓',
};
const VIRTUAL_KEY_LABELS = {
  0x14: 'Caps', 0x21: 'PgUp', 0x22: 'PgDn', 0x23: 'End', 0x24: 'Home', 0x2d: 'Ins', 0x2e: 'Del',
  0xa0: 'LShift', 0xa1: 'RShift', 0xa2: 'LCtrl', 0xa3: 'RCtrl', 0xa4: 'LAlt', 0xa5: 'RAlt',
  0xba: ';', 0xbb: '=', 0xbc: ',', 0xbd: '-', 0xbe: '.', 0xbf: '/', 0xc0: '`', 0xdb: '[', 0xdc: '\\', 0xdd: ']', 0xde: "'",
};

export function keyDisplayLabel(name) {
  const text = String(name ?? '');
  if (Object.prototype.hasOwnProperty.call(DISPLAY_LABELS, text)) return DISPLAY_LABELS[text];
  const hex = /^0x([0-9a-fA-F]{2})$/.exec(text);
  if (hex) {
    const code = parseInt(hex[1], 16);
    if (code >= 0x70 && code <= 0x7b) return `F${code - 0x6f}`;
    if (code >= 0x60 && code <= 0x69) return `Num${code - 0x60}`;
    if (Object.prototype.hasOwnProperty.call(VIRTUAL_KEY_LABELS, code)) return VIRTUAL_KEY_LABELS[code];
  }
  return text;
}

const NAMED_CODES = {
  Backspace: 'Backspace', Tab: 'Tab', Enter: 'Enter', NumpadEnter: 'Enter', ShiftLeft: 'Shift', ShiftRight: 'Shift',
  ControlLeft: 'Ctrl', ControlRight: 'Ctrl', AltLeft: 'Alt', AltRight: 'Alt', CapsLock: 'CapsLock', Space: 'Space',
  ArrowLeft: 'Left', ArrowUp: 'Up', ArrowRight: 'Right', ArrowDown: 'Down',
};
const VIRTUAL_KEY_CODES = {
  PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, Insert: 0x2d, Delete: 0x2e, Semicolon: 0xba, Equal: 0xbb,
  Comma: 0xbc, Minus: 0xbd, Period: 0xbe, Slash: 0xbf, Backquote: 0xc0, BracketLeft: 0xdb, Backslash: 0xdc,
  BracketRight: 0xdd, Quote: 0xde,
};

// The key name of a key press ({code, key} of a keyboard event), or null when the key has none. The
// physical key decides first, so the name does not depend on the keyboard layout.
export function keyNameFromKeyboard(event) {
  const code = String((event && event.code) || '');
  const key = String((event && event.key) || '');
  let m = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  if (/^[A-Za-z0-9]$/.test(key)) return key.toUpperCase();
  if (Object.prototype.hasOwnProperty.call(NAMED_CODES, code)) return NAMED_CODES[code];
  m = /^F([1-9]|1[0-2])$/.exec(code);
  if (m) return code;
  m = /^Numpad([0-9])$/.exec(code);
  if (m) return `Num${m[1]}`;
  if (Object.prototype.hasOwnProperty.call(VIRTUAL_KEY_CODES, code)) {
    return `0x${VIRTUAL_KEY_CODES[code].toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return null;
}

const MOUSE_NAMES = ['Mouse1', 'Mouse3', 'Mouse2', 'Mouse4', 'Mouse5'];

// The key name of a mouse button (the event's button number), or null.
export function keyNameFromMouse(button) {
  return Number.isInteger(button) && button >= 0 && button < MOUSE_NAMES.length ? MOUSE_NAMES[button] : null;
}

// ---- List edits --------------------------------------------------------------------------------------

const sameKey = (a, b) => String(a).toLowerCase() === String(b).toLowerCase();

// The key list after a capture: slot null adds the name unless it is there already; a slot replaces the
// key there (a slot past the end appends), and the same key elsewhere in the list is removed, so the list
// holds it once, where the player put it.
export function listWithCapturedKey(list, name, slot) {
  const keys = Array.isArray(list) ? [...list] : [];
  if (slot === null || slot === undefined) {
    if (!keys.some((k) => sameKey(k, name))) keys.push(name);
    return keys;
  }
  let placed;
  if (slot < keys.length) {
    keys[slot] = name;
    placed = slot;
  } else {
    keys.push(name);
    placed = keys.length - 1;
  }
  return keys.filter((k, i) => i === placed || !sameKey(k, name));
}

export function listWithoutSlot(list, slot) {
  const keys = Array.isArray(list) ? [...list] : [];
  if (Number.isInteger(slot) && slot >= 0 && slot < keys.length) keys.splice(slot, 1);
  return keys;
}
