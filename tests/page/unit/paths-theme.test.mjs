// The pick dialog of each path field, and the theme's copied CSS text and accent text colour.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PATH_FIELDS, chosenPath, editableField, pickDialogOptions } from '../../../launcher/frontend/src/path-fields.js';
import { THEME_PRESETS, accentTextColor, paletteCssText, themeForPreset } from '../../../launcher/frontend/src/theme.js';

test('each field picks a folder, or a file of its extension, with its own title', () => {
  const expected = {
    gameDir: ['Select Game Folder', true, undefined],
    kelnExe: ['Select SORVANE Core (sorvane.exe)', false, [{ name: 'EXE files', extensions: ['exe'] }]],
    dataDir: ['Select Data Directory', true, undefined],
    cacheDir: ['Select Shader Cache Directory', true, undefined],
    bindings: ['Select Mouse & Keyboard Bindings', false, [{ name: 'INI files', extensions: ['ini'] }]],
    shaderReplace: ['Select Shader Replacements Folder', true, undefined],
    mfgUnlocker: ['Select MFG-Unlocker DLL', false, [{ name: 'DLL files', extensions: ['dll'] }]],
  };
  for (const key of [...PATH_FIELDS.map((f) => f.key), 'mfgUnlocker']) {
    const options = pickDialogOptions(editableField(key), '');
    assert.deepEqual([options.title, options.directory, options.filters], expected[key], key);
    assert.equal(options.multiple, false);
    assert.equal('defaultPath' in options, false, 'an empty value gives no starting point');
  }
  assert.equal(pickDialogOptions(editableField('gameDir'), 'D:/Games/GTA').defaultPath, 'D:/Games/GTA');
  assert.equal(editableField('resolution'), null);
  assert.deepEqual([chosenPath(null), chosenPath('/a'), chosenPath(['/b', '/c']), chosenPath([])], ['', '/a', '/b', '']);
});

test('accent text turns dark above a luminance of 0.54', () => {
  const cases = [['#ffffff', '#0c0c0c'], ['#000000', '#ffffff'], ['#898989', '#ffffff'], ['#8a8a8a', '#0c0c0c']];
  for (const [accent, expected] of cases) assert.equal(accentTextColor(accent), expected, accent);
});

test('the copied CSS names the preset and lists the 14 effective colours', () => {
  const theme = { preset: 'paper', colors: { accent: '#FF0000', bg: 'nope' } };
  const text = paletteCssText(theme);
  const lines = text.split('\n');
  assert.equal(lines.at(-1), '', 'every line ends with a line feed');
  assert.deepEqual(lines.slice(0, 3), ['/* SORVANE Launcher — Paper Palette */', ':root {', '  color-scheme: light;']);
  assert.equal(lines.length, 3 + 14 + 2);
  assert.equal(lines[3], '  --bg: #f7f6f3;', 'an invalid stored colour gives way to the preset');
  assert.equal(lines[12], '  --accent: #ff0000;');
  assert.equal(lines[17], '}');
  const ink = paletteCssText(themeForPreset('ink'));
  assert.ok(ink.startsWith('/* SORVANE Launcher — Ink Palette */\n'), ink);
  assert.equal(THEME_PRESETS.length, 7);
});
