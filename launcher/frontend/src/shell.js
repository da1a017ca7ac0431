// The fixed frame round the views: top bar, hero, update banner slot, notice, pane.

import { byId } from './dom.js';
import { escapeHtml } from './format.js';
import { icon } from './icons.js';
import { APP_VERSION_FALLBACK, VIEW_TABLE, state } from './state.js';

// The logos decode with the paint that first shows them: decoded in the background, the web view
// paints the first frames of the window without them.
export const LOGO_URL = '/assets/sorvane-logo-BfIDPqDj.png';

function tabMarkup(view) {
  const selected = view.id === state.currentView;
  let extra = '';
  if (view.extra === 'badge') {
    extra = `<span class="nav-badge" id="nav-badge-${view.id.toLowerCase()}" hidden>0</span>`;
  } else if (view.extra === 'dot') {
    extra = `<span class="nav-dot" id="nav-dot-${view.id.toLowerCase()}" hidden></span>`;
  }
  return `<button type="button" class="top-tab" id="tab-${view.id}" role="tab" data-tab="${view.id}"`
    + ` aria-selected="${selected}" aria-controls="pane" tabindex="${selected ? 0 : -1}">`
    + `${icon(view.icon)}<span class="top-tab-label">${escapeHtml(view.label)}</span>${extra}</button>`;
}

function shellMarkup() {
  const tabs = VIEW_TABLE.map(tabMarkup).join('');
  return `
<div id="app-frame" class="app-frame sor-shell" data-tab="${state.currentView}">
  <header id="top-nav" class="top-nav" data-drag-region>
    <div class="top-brand" data-drag-region>
      <button type="button" id="brand-home" class="brand-home" data-tab="Play" title="Sorvane — Home">
        <img class="brand-logo" src="${LOGO_URL}" alt="Sorvane" draggable="false" decoding="sync">
        <span class="brand-script" aria-hidden="true">Sorvane</span>
      </button>
      <span class="brand-pill" data-drag-region>DRAVIK FORK</span>
    </div>
    <nav id="top-tabs" class="top-tabs" role="tablist" aria-label="Primary views">${tabs}</nav>
    <div class="top-spacer" data-drag-region></div>
    <div class="top-actions">
      <button type="button" id="top-bmc-btn" class="top-bmc-btn" data-action="open-link" data-link="bmc"
        title="Support SORVANE on Buy Me a Coffee">${icon('kofi')}<span class="top-bmc-label">Buy me a coffee</span></button>
      <button type="button" id="rail-update-btn" class="top-ver-btn" data-action="check-update"
        title="Check for SORVANE updates">v${APP_VERSION_FALLBACK}</button>
      <div class="win-controls" role="group" aria-label="Window controls">
        <button type="button" class="win-btn" data-action="win-min" title="Minimize" aria-label="Minimize window">${icon('winMin')}</button>
        <button type="button" id="win-max-btn" class="win-btn" data-action="win-max" title="Maximize" aria-label="Maximize window">${icon('winMax')}</button>
        <button type="button" class="win-btn win-close" data-action="win-close" title="Close" aria-label="Close window">${icon('winClose')}</button>
      </div>
    </div>
  </header>
  <main id="canvas" class="canvas">
    <section id="sor-hero" class="sor-hero" role="region" aria-label="Sorvane Command Center">
      <div class="sor-hero-art" aria-hidden="true"></div>
      <div class="sor-hero-scrim" aria-hidden="true"></div>
      <div class="sor-hero-inner">
        <div class="sor-hero-left">
          <div class="sor-hero-brand">
            <img id="sor-hero-logo" class="sor-hero-logo" src="${LOGO_URL}" alt="Sorvane" draggable="false" decoding="sync">
            <span id="sor-hero-fallback" class="sor-hero-fallback" aria-hidden="true">Sorvane</span>
            <span class="sor-hero-chip">FAT LTO · AVX2 · FRAMETIME EDITION</span>
          </div>
          <h1 id="topbar-title" class="topbar-title">Set up <b>SORVANE</b></h1>
          <p id="topbar-meta" class="topbar-meta"></p>
          <button type="button" id="hero-status-pill" class="hero-status-pill" data-action="rail-status"
            title="Open Console / Show details">
            <span id="rail-status-dot" class="status-dot warn" aria-hidden="true"></span>
            <span id="rail-status-text" class="rail-status-text" aria-live="polite">Initializing…</span>
            <span id="topbar-live-chip" class="topbar-live-chip" hidden>
              <span class="status-dot live" aria-hidden="true"></span><span id="topbar-live-label"></span>
            </span>
          </button>
        </div>
        <div class="sor-hero-right">
          <button type="button" id="topbar-launch" class="btn hero-play" data-action="topbar-launch">${icon('play')}<span class="hero-play-label">Play</span></button>
          <button type="button" class="btn hero-shaders" data-process="shaders"
            title="Translate and cache the game's shaders ahead of play">${icon('shaders')}<span>Prepare Shaders</span></button>
        </div>
      </div>
    </section>
    <section id="update-banner" class="update-banner" role="region" aria-label="SORVANE update" hidden></section>
    <div id="notice" class="notice" role="status" hidden></div>
    <div id="pane" class="pane" role="tabpanel" aria-labelledby="tab-${state.currentView}"></div>
  </main>
</div>
<div id="drawer-backdrop" class="drawer-backdrop"></div>
<aside id="palette-drawer" class="palette-drawer" aria-hidden="true" aria-label="Palette Studio"></aside>`;
}

// Below this width the stylesheet shows the tabs as icons only, whatever they measure.
const ICON_ONLY_TABS = '(max-width: 819px)';
let iconOnlyTabs = null;
let tabWatcher = null;

// The tab strip's layouts, widest first: as the stylesheet draws it at this width, labels only on tighter
// tabs, icons only. A strip that does not fit takes the next one: text widths differ between web views and
// fonts, so the window's width alone cannot tell.
const TAB_LAYOUTS = ['', 'labels', 'icons'];

function tabsOverflow(strip) {
  if (strip.scrollWidth > strip.clientWidth) return true;
  const last = strip.lastElementChild;
  return Boolean(last) && last.getBoundingClientRect().right > strip.getBoundingClientRect().right + 0.5;
}

// Chooses the widest layout in which every tab fits, and gives each tab its label as tooltip when the
// labels are hidden.
export function fitTabs() {
  const strip = byId('top-tabs');
  if (!strip) return;
  let chosen = TAB_LAYOUTS[TAB_LAYOUTS.length - 1];
  for (const layout of TAB_LAYOUTS) {
    if (layout) strip.setAttribute('data-fit', layout);
    else strip.removeAttribute('data-fit');
    if (!tabsOverflow(strip)) {
      chosen = layout;
      break;
    }
  }
  if (chosen) strip.setAttribute('data-fit', chosen);
  else strip.removeAttribute('data-fit');
  refreshTabTooltips();
}

function refreshTabTooltips() {
  const strip = byId('top-tabs');
  const iconOnly = iconOnlyTabs.matches || (strip !== null && strip.getAttribute('data-fit') === 'icons');
  for (const view of VIEW_TABLE) {
    const tab = byId(`tab-${view.id}`);
    if (!tab) continue;
    if (iconOnly) tab.title = view.label;
    else tab.removeAttribute('title');
  }
}

export function renderShell() {
  const app = byId('app');
  app.innerHTML = shellMarkup();
  if (!iconOnlyTabs) {
    iconOnlyTabs = window.matchMedia(ICON_ONLY_TABS);
    iconOnlyTabs.addEventListener('change', refreshTabTooltips);
  }
  // The strip is measured again whenever the bar or a tab changes size: the window, the interface size,
  // a font arriving, a count pill shown or hidden.
  if (tabWatcher) tabWatcher.disconnect();
  tabWatcher = new ResizeObserver(fitTabs);
  tabWatcher.observe(byId('top-nav'));
  for (const tab of byId('top-tabs').children) tabWatcher.observe(tab);
  fitTabs();
}
