// What the Settings view shows and how: its tabs and row lists, the page's own table of launch options,
// the segmented choice lists and description overrides of settings.ini options, the advanced groups,
// the two sliders, the availability rules and the search. Pure: the callers pass the values, so the unit
// tests import this module directly.

export const SETTINGS_TABS = [
  { id: 'graphics', label: 'Graphics' },
  { id: 'upscaling', label: 'Upscaling & Frame Gen' },
  { id: 'keybinds', label: 'Keybinds' },
  { id: 'game', label: 'Game & Paths' },
  { id: 'advanced', label: 'Advanced' },
];
export const SETTINGS_TAB_IDS = SETTINGS_TABS.map((t) => t.id);

export function settingsTabLabel(id) {
  const tab = SETTINGS_TABS.find((t) => t.id === id);
  return tab ? tab.label : id;
}

// Row lists, in display order.
export const GRAPHICS_KEYS = [
  'console', 'display_mode', 'hdr', 'resolution', 'ultrawide', 'allowTearing', 'vsync', 'frame_rate',
  'texture_detail', 'gamma', 'perfOverlay',
];
export const POST_PROCESSING_KEYS = ['motion_blur', 'depth_of_field', 'vignette', 'aim_vignette', 'dark_edges', 'heat_haze'];
export const WORLD_KEYS = ['draw_scale', 'crowd_density', 'traffic_density'];
export const UPSCALING_KEYS = [
  'upscaler', 'upscaler_mode', 'dlssPreset', 'ray_reconstruction', 'dlssInt8', 'upscaler_sharpening',
  'upscaler_sharpener', 'frame_generation', 'frame_generator', 'useMfgUnlocker', 'reflex',
];
export const GAME_KEYS = ['skipIntro', 'weatherFix'];
export const ENGINE_KEYS = [
  'asyncCompute', 'lazyPipelines', 'subrenderWorkers', 'mipBias', 'streamBudget', 'cardBudget', 'keptMipsMb',
  'texturePolicy', 'quadPrewarm', 'rainBarriers', 'dstorageCacheGb', 'scaling_mode', 'taa', 'motion_blur_limit',
  'motion_blur_scale', 'sync_interval',
];
export const DUALSENSE_KEYS = ['dsTriggers', 'dsTriggerStrength', 'dsLightbar', 'dsHaptics'];

export const SECTION_TITLES = {
  postProcessing: 'Post-Processing & Screen Effects',
  world: 'World & Performance',
  engine: 'Engine & Performance Tuning',
  overrides: 'Overrides',
  untested: 'Untested Title Graphics',
};

const same = (values) => values.map((v) => ({ value: v, label: v }));

// The launch options the page edits, by the LaunchOptions field they set.
// control: select | toggle | segmented | decimal | integer | dll.
export const LAUNCH_OPTIONS = [
  {
    key: 'texturePolicy', label: 'Texture streaming policy (experimental)', control: 'select',
    choices: [{ value: '', label: 'Default' }, { value: 'vram', label: 'vram' }, { value: 'full', label: 'full' }],
    description: "vram: size the kept-mip cache from your card's VRAM budget, with headroom for driver, RT and swap chain. full: also lets the title request sharper mips sooner when frames are slow. No mip bias or sharpness change.",
  },
  {
    key: 'quadPrewarm', label: 'Prepare LOD fade variants ahead (experimental)', control: 'toggle',
    description: "Builds the quad-mask pipeline variant used by the title's LOD cross-fades before the first fade, to avoid a first-time pop.",
  },
  {
    key: 'rainBarriers', label: 'Rain streak barrier fix', control: 'select',
    choices: [{ value: '', label: 'Default (on)' }, { value: 'off', label: 'off' }],
    description: 'On by default. Off restores the 0.2 barrier path (diagnostic).',
  },
  {
    key: 'console', label: 'Console Profile', control: 'segmented',
    choices: [{ value: 'series-s', label: 'Series S' }, { value: 'series-x', label: 'Series X' }],
    description: 'Series S uses less VRAM and hits 60 FPS more easily; Series X uses higher console presets.',
  },
  {
    key: 'useMfgUnlocker', label: 'Built-in MFG-Unlocker', control: 'toggle',
    description: 'Automatically unlocks native Streamline DLSS Frame Generation (2×–4×) on GeForce RTX 20/30/40 GPUs.',
  },
  {
    key: 'perfOverlay', label: 'Performance Overlay', control: 'toggle',
    description: 'Shows frame time, FPS, and VRAM usage on screen (toggle anytime with F9).',
  },
  {
    key: 'dsTriggers', label: 'DualSense Adaptive Triggers', control: 'toggle',
    description: "Sends the game's own PS5 trigger effects to L2/R2 (gun resistance, the throttle notch in cars), with the PS5 rumble curve and the light bar. USB and Bluetooth; turns on by itself when a DualSense is connected.",
  },
  {
    key: 'dsTriggerStrength', label: 'Trigger Strength', control: 'select',
    choices: [
      { value: 'strong', label: 'Strong (PS5)' }, { value: 'medium', label: 'Medium' }, { value: 'weak', label: 'Weak' },
      { value: 'off', label: 'Off' },
    ],
    description: 'How stiff the adaptive triggers feel.',
  },
  {
    key: 'dsLightbar', label: 'Light Bar', control: 'select',
    choices: [
      { value: 'dynamic', label: 'Dynamic (game)' }, { value: 'off', label: 'Off' }, { value: 'blue', label: 'Blue' },
      { value: 'red', label: 'Red' }, { value: 'amber', label: 'Amber' }, { value: 'magenta', label: 'Magenta' },
      { value: 'white', label: 'White' },
    ],
    description: 'Dynamic follows the game (police lights flash red and blue, as on PS5).',
  },
  {
    key: 'dsHaptics', label: 'DualSense Haptics (USB)', control: 'toggle',
    description: "Plays the game's PS5 haptic effects on the controller's actuators. USB cable only; the controller speaker stays silent.",
  },
  {
    key: 'ultrawide', label: 'Ultrawide', control: 'toggle',
    description: "Loads the bundled VI-Ultrawide mod by outcome: renders at your monitor's own resolution (21:9, 32:9) with the HUD and menus fitted to it. Options in ultrawide\\uw-options.ini.",
  },
  {
    key: 'allowTearing', label: 'Allow Tearing (VRR / Low Latency)', control: 'toggle',
    description: 'Uses DXGI tearing presents for lowest latency and G-SYNC/FreeSync. Turn Off if you see a horizontal tear line on non-VRR or hybrid laptop displays.',
  },
  {
    key: 'vsync', label: 'VSync', control: 'toggle',
    description: 'Locks presents to your display refresh (sync interval 1) to eliminate screen tearing, including with DLSS Frame Generation when supported by your driver.',
  },
  {
    key: 'skipIntro', label: 'Skip Intro Movies', control: 'toggle',
    description: 'Jumps straight past startup logos to the title screen.',
  },
  {
    key: 'weatherFix', label: 'Dynamic Weather Fix (Experimental)', control: 'toggle',
    description: 'Fixes stuck weather locks, seasonal schedule progression, and day-0 forecast wraparound (ported from the community weather-fix project, with thanks). Off by default.',
  },
  {
    key: 'asyncCompute', label: 'Async Compute Queue', control: 'toggle',
    description: 'Use a dedicated compute queue when the game submits async work. Choose Auto or 5 recording workers to allow it.',
  },
  {
    key: 'lazyPipelines', label: 'Lazy Pipeline Compilation', control: 'toggle',
    description: 'Developer/benchmark shortcut — keep Off for normal gameplay to avoid 2–8s single-threaded compile freezes.',
  },
  {
    key: 'subrenderWorkers', label: 'Subrender Workers', control: 'select',
    choices: [{ value: '0', label: 'Auto' }, ...same(['5', '6', '7', '8'])],
    description: 'Auto keeps 5 recording workers with async compute and requests up to 8 when it is off. Manual choices above 5 disable game async compute.',
  },
  {
    key: 'dlssPreset', label: 'DLSS Render Preset', control: 'select',
    choices: [{ value: 'default', label: 'Default (K)' }, ...same(['M', 'L', 'K', 'J', 'E', 'D', 'C', 'B', 'A'])],
    description: 'Transformer / CNN render preset for DLSS. Layer defaults to Preset K.',
  },
  {
    key: 'dlssInt8', label: 'DLSS INT8 Acceleration (RTX 20/30)', control: 'select',
    choices: [
      { value: 'off', label: 'Off (Stock FP16)' },
      { value: 'auto-precision', label: 'Auto · Precision (INT8)' },
      { value: 'auto-performance', label: 'Auto · Performance (INT8 2:4)' },
      { value: 'm-int8', label: 'Preset M · Precision (INT8)' },
      { value: 'm-perf', label: 'Preset M · Performance (INT8 2:4)' },
      { value: 'l-int8', label: 'Preset L · Precision (INT8)' },
      { value: 'l-perf', label: 'Preset L · Performance (INT8 2:4)' },
    ],
    description: 'Hardware INT8 Tensor Core kernels for DLSS SR & Ray Reconstruction on RTX 20/30 GPUs (dlssg_sm86). Auto accelerates RR (all modes) & SR Performance/Ultra Perf; Preset M/L forces INT8 on all quality modes including Quality. With the MFG Unlocker on, the INT8 package does DLSS frame generation itself and the Unlocker is not loaded (the two crash together).',
  },
  {
    key: 'mipBias', label: 'Texture Mip Bias', control: 'decimal', placeholder: 'Auto',
    description: 'Overrides layer texture mip bias. Negative values make textures sharper.',
  },
  {
    key: 'streamBudget', label: 'Stream Budget', control: 'integer', min: 1, placeholder: 'Default', unit: 'MB',
    description: 'Caps texture and geometry streaming memory requested by the title.',
  },
  {
    key: 'cardBudget', label: 'Card VRAM Budget', control: 'integer', min: 1, placeholder: 'Default', unit: 'MB',
    description: 'Caps the VRAM allocation budget used by the compatibility layer.',
  },
  {
    key: 'keptMipsMb', label: 'VRAM Mip Cache', control: 'integer', min: 1, placeholder: 'Auto', unit: 'MB',
    description: 'VRAM reserved for keeping streamed texture mips resident (2048 MB recommended on 16 GB+ GPUs).',
  },
  {
    key: 'dstorageCacheGb', label: 'DirectStorage Cache Cap', control: 'integer', min: 0, placeholder: '256', unit: 'GB',
    description: 'Maximum decoded data kept in the DirectStorage disk cache.',
  },
  {
    key: 'mfgUnlocker', label: 'Custom MFG-Unlocker DLL', control: 'dll',
    description: 'Optional override DLL path. Leave blank to use the built-in verified mfg/MFGUnlocker.dll.',
  },
];
export const LAUNCH_OPTIONS_BY_KEY = new Map(LAUNCH_OPTIONS.map((d) => [d.key, d]));

// Segmented buttons of settings.ini options: the value written, the label, and the stored values that
// light the button when that is more than its own value.
const seg = (value, label, lit) => ({ value, label, lit: lit || null });
export const SEGMENTED_SETTINGS = {
  display_mode: [seg('default', 'Borderless', ['default', 'borderless']), seg('windowed', 'Windowed')],
  hdr: [seg('default', 'Off', ['default', 'off']), seg('on', 'On')],
  frame_rate: [seg('default', 'Auto'), seg('20', '20'), seg('30', '30'), seg('40', '40'), seg('60', '60')],
  upscaler: [seg('default', 'Auto'), seg('off', 'Off'), seg('dlss', 'DLSS'), seg('fsr', 'FSR'), seg('xess', 'XeSS')],
  ray_reconstruction: [seg('off', 'Off', ['default', 'off']), seg('on', 'On')],
  upscaler_sharpener: [seg('default', 'RCAS', ['default', 'rcas']), seg('cas', 'CAS')],
  frame_generation: [seg('default', 'Off', ['default', 'off']), seg('2x', '2×'), seg('3x', '3×'), seg('4x', '4×')],
  frame_generator: [seg('default', 'Auto'), seg('dlss', 'DLSS'), seg('fsr', 'FSR'), seg('xess', 'XeSS')],
  reflex: [seg('default', 'Auto'), seg('off', 'Off'), seg('on', 'On'), seg('boost', 'Boost')],
  texture_detail: [seg('default', 'Full', ['default', 'full']), seg('1 level down', '−1 Level'), seg('2 levels down', '−2 Levels')],
  taa: [seg('default', 'Auto'), seg('0', 'Off (0)'), seg('1', '1'), seg('2', '2')],
  motion_blur: [seg('default', 'Auto'), seg('off', 'Off'), seg('on', 'On')],
};

// A definition whose choices are exactly off and on.
export const AUTO_OFF_ON = [seg('default', 'Auto'), seg('off', 'Off'), seg('on', 'On')];

export function segmentPressed(button, value) {
  return button.lit ? button.lit.includes(value) : button.value === value;
}

// The page's own descriptions of some settings.ini options, shown in place of the definition's.
export const DESCRIPTION_OVERRIDES = {
  display_mode: 'Borderless fills the whole monitor with Direct Flip and instant Alt+Tab (default). Windowed uses a standard movable frame. Alt+Enter toggles anytime.',
  hdr: 'HDR10 output (BT.2020 PQ). Requires Windows HDR enabled on an HDR display; falls back cleanly to SDR otherwise (applies on next launch).',
  resolution: 'Output display resolution.',
  frame_rate: 'Target frame-rate cap. Leave Auto or pick 60 for smooth pacing.',
  upscaler: 'Render at a lower internal resolution and reconstruct cleanly with DLSS, FSR, or XeSS.',
  upscaler_mode: 'Higher quality renders more native pixels; Performance gives more FPS. Native / DLAA renders at full resolution for the best image (Series X only, needs the most VRAM).',
  ray_reconstruction: 'Replaces built-in spatial RT denoisers with NVIDIA DLSS Ray Reconstruction (Preset F). Requires nvngx_dlssd.dll in Runtimes.',
  upscaler_sharpening: 'Post-upscale sharpening strength (HDR-safe AMD RCAS/CAS for DLSS, built-in RCAS for FSR).',
  upscaler_sharpener: 'DLSS sharpening filter: RCAS prevents halos and damps RT grain (default); CAS adds extra micro-contrast pop.',
  frame_generation: 'Inserts generated frames between rendered frames for smoother motion (FSR is 2×; XeSS is 2× on NVIDIA/AMD and up to 4× on Intel Arc).',
  frame_generator: 'DLSS uses NVIDIA Streamline (2×–4×); FSR works on any GPU (2×); XeSS runs at 2× on NVIDIA/AMD and 2×–4× on Intel Arc.',
  reflex: 'Reduces input latency, especially helpful with DLSS Frame Generation.',
  texture_detail: 'Lowering texture detail saves VRAM on 8 GB GPUs.',
  motion_blur: 'Camera and object motion blur.',
  depth_of_field: 'Experimental. Off keeps distant scenes and backgrounds sharp (applies on next launch).',
  vignette: 'Experimental. Off removes corner darkening; uses translated composite shader on next launch.',
  aim_vignette: 'Experimental (build 1.0.2.1). Off removes extra dark vignette when aiming or driving fast.',
  dark_edges: 'Experimental (partial). Off removes dark top/bottom/side screen gradients; re-enable if blocky artifacts appear.',
  heat_haze: 'Experimental. Off skips heat shimmer distortion in early composite & scattering while keeping sky/atmosphere intact.',
  draw_scale: 'How far objects and grass are drawn. Sorvane default is 150%; 100% is the game\'s own. Below 100% cuts CPU draw calls in the city; changes apply live.',
  crowd_density: 'How many pedestrians spawn. Lower cuts CPU AI and draw load; changes apply live.',
  traffic_density: 'How many road and parked vehicles spawn. Lower cuts CPU simulation and draw load; changes apply live.',
  gamma: 'Display brightness curve. Auto matches the console default (2.40).',
};

// The groups of the untested engine settings, in display order.
export const ADVANCED_GROUPS = [
  'Shadows & Ray Tracing', 'Lighting & Global Illumination', 'Water & Reflections', 'LOD & Streaming',
  'World, Vehicles & Peds',
];

const containsAny = (key, words) => words.some((w) => key.includes(w));

export function advancedGroupFor(key) {
  if (key.includes('shadow') || key.startsWith('rt_') || key === 'bvh_quality') return ADVANCED_GROUPS[0];
  if (containsAny(key, ['lighting', 'illumination', 'transmission', 'subsurface', 'volumetrics', 'lens_flares', 'timecycle'])
    && !key.startsWith('water_')) return ADVANCED_GROUPS[1];
  if (containsAny(key, ['water', 'mirror', 'reflection', 'ssro'])) return ADVANCED_GROUPS[2];
  if (key.startsWith('vehicle_') || key.startsWith('ped_')) return ADVANCED_GROUPS[4];
  if (containsAny(key, ['lod', 'texture', 'tex_', 'mip', 'cull', 'imposter']) && !key.startsWith('weapon_')) {
    return ADVANCED_GROUPS[3];
  }
  return ADVANCED_GROUPS[4];
}

// ---- Sliders -----------------------------------------------------------------------------------------
// slider(key, value) -> { position, last, text, fill (percent), isDefault }; sliderValueAt(key, position).

export const SLIDER_KEYS = ['upscaler_sharpening', 'gamma'];
const SHARPENING_VALUES = ['off', '0.1', '0.2', '0.3', '0.4', '0.5', '0.6', '0.7', '0.8', '0.9', '1'];
const GAMMA_LAST = 30;

function sliderReading(position, last, text, isDefault) {
  return { position, last, text, fill: (position / last) * 100, isDefault };
}

export function slider(key, value) {
  if (key === 'gamma') {
    if (value === 'default') return sliderReading(15, GAMMA_LAST, 'Auto (2.40)', true);
    const n = Number.parseInt(value, 10);
    const s = Number.isNaN(n) ? 15 : Math.min(GAMMA_LAST, Math.max(0, n));
    return sliderReading(s, GAMMA_LAST, `${s} · ${(s * 0.0533 + 1.6).toFixed(2)}γ`, false);
  }
  const last = SHARPENING_VALUES.length - 1;
  if (value === 'default') return sliderReading(2, last, 'Auto (0.2)', true);
  if (value === 'off') return sliderReading(0, last, 'Off', false);
  const position = Math.max(0, SHARPENING_VALUES.indexOf(value));
  const n = Number(value);
  return sliderReading(position, last, Number.isFinite(n) ? n.toFixed(1) : String(value), false);
}

export function sliderValueAt(key, position) {
  const p = Number(position);
  if (key === 'gamma') return String(Math.min(GAMMA_LAST, Math.max(0, Math.round(p))));
  return Number.isInteger(p) && p >= 0 && p < SHARPENING_VALUES.length ? SHARPENING_VALUES[p] : 'default';
}

// ---- Availability ------------------------------------------------------------------------------------

const FG_OFF = ['default', 'off'];

// value(key) gives a settings.ini option's current value.
export function availabilityFor(key, value) {
  const U = value('upscaler');
  const fgOff = FG_OFF.includes(value('frame_generation'));
  const R = value('frame_generator');
  const no = { disabled: false, hint: '' };
  const off = (hint) => ({ disabled: true, hint });
  switch (key) {
    case 'upscaler_mode':
    case 'upscaler_sharpening':
      return U === 'off' ? off('Only when Upscaler is enabled.') : no;
    case 'dlssPreset':
    case 'ray_reconstruction':
    case 'dlssInt8':
      return ['off', 'fsr', 'xess'].includes(U) ? off('Only when Upscaler is set to DLSS or Auto.') : no;
    case 'upscaler_sharpener':
      if (['off', 'fsr', 'xess'].includes(U)) return off('Only when Upscaler is set to DLSS or Auto (FSR/XeSS handle sharpening).');
      if (value('upscaler_sharpening') === 'off') return off('Turn on Upscaler Sharpening above to choose RCAS or CAS.');
      return no;
    case 'frame_generator':
      return fgOff ? off('Turn on Frame Generation above to choose DLSS, FSR, or XeSS.') : no;
    case 'useMfgUnlocker':
      if (fgOff) return off('Turn on Frame Generation above to use MFG-Unlocker.');
      if (R === 'fsr' || R === 'xess') return off('Only used with DLSS Frame Generation.');
      return no;
    default:
      return no;
  }
}

// The frame_generation buttons for the chosen generator; 3× and 4× may be disabled with their reason.
export function frameGenerationButtons(generator, intelGpu) {
  let reason = '';
  if (generator === 'fsr') reason = 'FSR Frame Generation supports 2× only.';
  else if (generator === 'xess' && !intelGpu) {
    reason = 'Intel XeSS Frame Generation runs at 2× on NVIDIA/AMD GPUs (3×/4× require Intel Arc).';
  }
  return SEGMENTED_SETTINGS.frame_generation.map((b) => (reason && (b.value === '3x' || b.value === '4x')
    ? { ...b, disabled: true, title: reason }
    : { ...b }));
}

// ---- Search ------------------------------------------------------------------------------------------

export function searchWords(text) {
  return String(text ?? '').toLowerCase().trim().split(/\s+/).filter(Boolean);
}

// Every word occurs in the lower-cased text of the parts joined by blanks.
export function matchesWords(words, parts) {
  if (words.length === 0) return true;
  const haystack = parts.filter((p) => p !== undefined && p !== null).join(' ').toLowerCase();
  return words.every((w) => haystack.includes(w));
}
