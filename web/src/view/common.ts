import { html, type TemplateResult } from 'lit-html';
import { KINDS, type BucketKind } from '../buckets';

export function kindChip(kind: BucketKind): TemplateResult {
  return html`<span class="chip kind-${kind}"><span class="swatch" aria-hidden="true"></span>${KINDS[kind].title}</span>`;
}

/** A path that may wrap after its separators rather than inside a name. */
export function pathText(path: string): TemplateResult {
  const parts = path.split('/');
  return html`${parts.map((part, i) => (i < parts.length - 1 ? html`${part}/<wbr>` : part))}`;
}

export function hidden(text: string): TemplateResult {
  return html`<span class="visually-hidden">${text}</span>`;
}

/** Inline icons drawn with currentColor, hidden from screen readers. */
export const icons = {
  lock: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><rect x="3" y="7" width="10" height="7" rx="1.5" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" fill="none" stroke="currentColor" stroke-width="1.4"/></svg>`,
  trash: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/></svg>`,
  check: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M3.5 8.5l3 3 6-7" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>`,
  cross: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M4.5 4.5l7 7M11.5 4.5l-7 7" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"/></svg>`,
  shield: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M8 1.8l5 2v4c0 3-2.2 5.3-5 6.4C5.2 13.1 3 10.8 3 7.8v-4z" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/></svg>`,
  info: html`<svg class="icon" viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="8" r="6.2" fill="none" stroke="currentColor" stroke-width="1.4"/><path d="M8 7.2v4M8 4.8v.1" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"/></svg>`,
};
