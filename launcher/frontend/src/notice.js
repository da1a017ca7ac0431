// The one notice line under the hero.

import { byId } from './dom.js';
import { errorText, escapeHtml } from './format.js';
import { icon } from './icons.js';
import { state } from './state.js';

export function renderNotice() {
  const el = byId('notice');
  if (!el) return;
  const notice = state.notice;
  if (!notice) {
    el.hidden = true;
    el.classList.remove('error');
    el.innerHTML = '';
    return;
  }
  const buttons = notice.actions.map((a) => {
    const cls = a.primary ? 'btn sm primary' : 'btn sm';
    return `<button type="button" class="${cls}" data-action="${escapeHtml(a.action)}">${escapeHtml(a.label)}</button>`;
  }).join('');
  el.classList.toggle('error', notice.error);
  el.innerHTML = `<span class="notice-icon">${icon(notice.error ? 'info' : 'check')}</span>`
    + `<div class="notice-body"><div class="notice-text">${escapeHtml(notice.text)}</div>`
    + (buttons ? `<div class="notice-actions">${buttons}</div>` : '')
    + '</div>'
    + `<button type="button" class="notice-close" data-action="dismiss-notice" aria-label="Dismiss notice" title="Dismiss">${icon('close')}</button>`;
  el.hidden = false;
}

// showNotice(text, error = false, actions = []): an empty text clears the notice.
export function showNotice(text, error = false, noticeActions = []) {
  const message = typeof text === 'string' ? text : errorText(text);
  if (!message) {
    state.notice = null;
  } else {
    const list = Array.isArray(noticeActions) ? noticeActions : [];
    state.notice = {
      text: message,
      error: Boolean(error),
      actions: list.map((a) => ({ label: String(a.label ?? ''), action: String(a.action ?? ''), primary: Boolean(a.primary) })),
    };
  }
  renderNotice();
}

export function clearNotice() {
  showNotice('');
}

export function showError(error) {
  showNotice(errorText(error) || 'Something went wrong', true);
}
