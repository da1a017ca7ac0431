// The notice shown when a run ends with a failure: the message explained where the page knows the
// cause, with the actions that help. Pure: the caller passes the PC check results and the values read.

const OPEN_LOGS = { label: 'Open Logs Folder', action: 'open-logs', primary: false };
const OPEN_SETUP = { label: 'Open PC Setup', action: 'notice-open-setup', primary: false };
const OPEN_GRAPHICS = { label: 'Open Graphics Settings', action: 'notice-open-graphics', primary: false };

const PAGEFILE = /os error 1455|virtual memory \/ pagefile|paging file is too small/i;
const DEVICE_LOST = /0x887a000[567]|gpu driver reset|device removed|dxgi_error_device_/i;
const STACK_OVERRUN = /0xc0000409/i;
const OUT_OF_VRAM = /out of vram/i;

function hasFix(check) {
  return Boolean(check && check.fix);
}

// context: { pcChecks: PcCheck list, settingValue(key), consoleProfile: the `console` launch option }
export function crashNotice(message, context) {
  const checks = Array.isArray(context.pcChecks) ? context.pcChecks.filter((c) => c && typeof c === 'object') : [];
  const unapplied = checks.filter((c) => hasFix(c) && c.id !== 'gpu' && c.id !== 'driver');
  const failing = checks.filter((c) => (c.status === 'bad' || c.status === 'warn') && !hasFix(c));
  const fixActions = unapplied.length > 0
    ? [{ label: `Apply missing fixes (${unapplied.length})`, action: 'setup-apply-all', primary: true }, OPEN_SETUP]
    : [];

  if (PAGEFILE.test(message)) {
    const pagefile = checks.find((c) => c.id === 'pagefile');
    const lead = 'Windows ran out of virtual memory / pagefile (os error 1455):';
    if (hasFix(pagefile)) {
      return {
        text: `${lead} ${pagefile.detail ?? ''} Click below to set your pagefile to System Managed, then restart Windows.`,
        actions: [{ label: 'Set Pagefile to System Managed', action: 'setup-apply-all', primary: true }, OPEN_SETUP, OPEN_LOGS],
      };
    }
    const advice = pagefile && pagefile.status === 'warn'
      ? ` ${pagefile.detail ?? ''}`
      : ' Free up 20+ GB on your Windows drive (or add a pagefile on another SSD) and close browsers/heavy apps.';
    return { text: `${lead} Commit limit was exhausted.${advice}`, actions: [OPEN_SETUP, OPEN_LOGS] };
  }

  if (DEVICE_LOST.test(message) || STACK_OVERRUN.test(message)) {
    return { text: message, actions: [{ ...OPEN_LOGS, primary: true }, OPEN_GRAPHICS] };
  }

  if (OUT_OF_VRAM.test(message)) {
    if (unapplied.length > 0) {
      const count = unapplied.length;
      const titles = unapplied.map((c) => c.title).join(', ');
      const verb = count === 1 ? 'fix is' : 'fixes are';
      return {
        text: `Out of video memory: ${count} PC Setup ${verb} not applied yet (${titles}). Apply them below and try again.`,
        actions: [...fixActions, OPEN_LOGS],
      };
    }
    const value = (key) => String(context.settingValue(key) ?? 'default').toLowerCase();
    const advice = [];
    if (['default', 'full', '0'].includes(value('texture_detail'))) advice.push('lower Texture Detail (-1 or -2)');
    if (!['off', 'default', '0'].includes(value('frame_generation'))) advice.push('try Frame Generation Off');
    if (['native', 'ultra quality', 'quality'].includes(value('upscaler_mode'))) {
      advice.push('lower Upscaler Mode to Balanced or Performance');
    }
    if (context.consoleProfile === 'series-x') advice.push('try Series S profile to cut VRAM usage');
    if (failing.length > 0) advice.push(`check ${failing.map((c) => c.title).join(', ')} in PC Setup`);
    advice.push('close browsers and overlays (Discord, GeForce Experience, RivaTuner)');
    return {
      text: `Out of video memory: your PC Setup checks already pass. To reduce GPU memory pressure: ${advice.join('; ')}.`
        + ' If it keeps happening, share your logs from Open Logs Folder.',
      actions: [{ ...OPEN_GRAPHICS, primary: true }, OPEN_LOGS],
    };
  }

  return { text: message, actions: [...fixActions, OPEN_LOGS] };
}
