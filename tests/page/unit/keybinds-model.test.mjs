// The key bindings editor's pure parts: key names of presses, display labels, the list edits of a capture,
// the sensitivity rules and the action table against the launcher's 35 actions.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  ACTION_GROUPS, committedSensitivity, keyDisplayLabel, keyNameFromKeyboard, keyNameFromMouse, listWithCapturedKey,
  listWithoutSlot, sliderReading,
} from '../../../launcher/frontend/src/keybinds-model.js';

test('a key press is named by its physical key first, then by the character it gives', () => {
  const cases = [
    [{ code: 'KeyQ', key: 'a' }, 'Q'], // another layout: the key's position wins
    [{ code: 'Digit7', key: '/' }, '7'],
    [{ code: 'IntlBackslash', key: 'z' }, 'Z'],
    [{ code: 'NumpadEnter', key: 'Enter' }, 'Enter'],
    [{ code: 'ShiftRight', key: 'Shift' }, 'Shift'],
    [{ code: 'ControlLeft', key: 'Control' }, 'Ctrl'],
    [{ code: 'AltRight', key: 'AltGraph' }, 'Alt'],
    [{ code: 'CapsLock', key: 'CapsLock' }, 'CapsLock'],
    [{ code: 'ArrowUp', key: 'ArrowUp' }, 'Up'],
    [{ code: 'F12', key: 'F12' }, 'F12'],
    [{ code: 'F13', key: 'F13' }, null],
    [{ code: 'Numpad4', key: '4' }, '4'], // the digit it types comes before the keypad rule
    [{ code: 'Numpad4', key: 'ArrowLeft' }, 'Num4'], // Num Lock off
    [{ code: 'Home', key: 'Home' }, '0x24'],
    [{ code: 'Delete', key: 'Delete' }, '0x2E'],
    [{ code: 'BracketLeft', key: '[' }, '0xDB'],
    [{ code: 'Quote', key: "'" }, '0xDE'],
    [{ code: 'MetaLeft', key: 'Meta' }, null],
    [{ code: 'Semicolon', key: 'ö' }, '0xBA'], // a letter outside A to Z names no key of its own
    [{ code: '', key: 'é' }, null],
  ];
  for (const [event, expected] of cases) assert.equal(keyNameFromKeyboard(event), expected, JSON.stringify(event));
});

test('mouse buttons and display labels', () => {
  assert.deepEqual([0, 1, 2, 3, 4, 5, -1].map(keyNameFromMouse), ['Mouse1', 'Mouse3', 'Mouse2', 'Mouse4', 'Mouse5', null, null]);
  const labels = [
    ['Mouse1', 'LMB'], ['Mouse4', 'MB4'], ['WheelUp', 'Wheel ↑'], ['WheelDown', 'Wheel ↓'], ['CapsLock', 'Caps'],
    ['Backspace', 'Bksp'], ['Left', '←'], ['0x70', 'F1'], ['0x7B', 'F12'], ['0x7c', '0x7c'], ['0x60', 'Num0'],
    ['0x69', 'Num9'], ['0x24', 'Home'], ['0xa2', 'LCtrl'], ['0xC0', '`'], ['0xDC', '\\'], ['0xDE', "'"],
    ['0x41', '0x41'], ['Shift', 'Shift'], ['F5', 'F5'],
  ];
  for (const [name, label] of labels) assert.equal(keyDisplayLabel(name), label, name);
});

test('a captured key replaces its slot and stands once in the list', () => {
  const cases = [
    [['A', 'B', 'C'], 'A', 1, ['A', 'C']],
    [['A', 'B', 'C'], 'A', 2, ['B', 'A']],
    [['A', 'B', 'C'], 'C', 0, ['C', 'B']],
    [['A', 'B'], 'D', 0, ['D', 'B']],
    [['A', 'B'], 'A', 5, ['B', 'A']], // a slot past the end appends
    [['Mouse1'], 'Mouse1', null, ['Mouse1']], // adding a key that is there already changes nothing
    [['Shift'], 'shift', null, ['Shift']],
    [[], 'W', null, ['W']],
    [['W'], 'S', null, ['W', 'S']],
  ];
  for (const [list, name, slot, expected] of cases) {
    const before = [...list];
    assert.deepEqual(listWithCapturedKey(list, name, slot), expected, `${list} ${name} @${slot}`);
    assert.deepEqual(list, before, 'the list given is not changed');
  }
  assert.deepEqual(listWithoutSlot(['A', 'B', 'C'], 1), ['A', 'C']);
  assert.deepEqual(listWithoutSlot(['A'], 3), ['A']);
});

test('a typed sensitivity is clamped to its field; anything but a number above zero is refused', () => {
  const cases = [
    ['sensitivity', '10', 5], ['sensitivity', '0.001', 0.005], ['sensitivity', ' 0.2 ', 0.2], ['sensitivity', '0', null],
    ['sensitivity', '-1', null], ['sensitivity', '', null], ['sensitivity', 'abc', null], ['sensitivity', 'Infinity', null],
    ['aimSensitivity', '1', 0.05], ['aimSensitivity', '0.00001', 0.00005], ['aimSensitivity', '0.002', 0.002],
  ];
  for (const [field, text, expected] of cases) assert.equal(committedSensitivity(field, text), expected, `${field} ${text}`);
  // The slider shows the value within its own range; its fill is clamped to 0 to 100.
  assert.deepEqual(sliderReading('sensitivity', 5), { position: 0.5, fill: 100 });
  assert.deepEqual(sliderReading('sensitivity', 0.005), { position: 0.01, fill: 0 });
  assert.equal(Math.round(sliderReading('sensitivity', 0.255).fill), 50);
});

test('the groups list each of the 35 actions once', () => {
  const keys = ACTION_GROUPS.flatMap((g) => g.actions.map((a) => a.key));
  assert.equal(keys.length, 35);
  assert.equal(new Set(keys).size, 35);
  assert.deepEqual(ACTION_GROUPS.filter((g) => g.collapsible).map((g) => g.title), ['Minigame Right-Stick Controls']);
});
