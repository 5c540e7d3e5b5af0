import { noChange, render, type TemplateResult } from 'lit-html';
import { Directive, directive, PartType, type ElementPart, type PartInfo } from 'lit-html/directive.js';

/** Every row of a long list has this height, so that where a row sits follows from its number alone. */
export const ROW_PX = 24;
/** Rows drawn above and below the visible ones, so that a quick scroll does not show blank space. */
const MARGIN_ROWS = 30;

interface Rows {
  items: readonly unknown[];
  row: (item: never, index: number) => TemplateResult;
}

/**
 * Draws only the rows of a long list that are in view, plus a margin; a spacer gives the list its
 * full height, so the scroll bar and the keyboard move through all of it. Binds to the scrolling
 * element: <div class="virtual-rows" tabindex="0" ${virtualRows(items, row)}></div>. Each row says
 * its place in the whole list (aria-posinset, aria-setsize), as most rows are not in the document.
 */
class VirtualRowsDirective extends Directive {
  private box: HTMLElement | null = null;
  private list: HTMLUListElement | null = null;
  private spacer: HTMLElement | null = null;
  private rows: Rows | null = null;
  private frame = 0;
  private drawn = '';
  private top = 0;
  private height = 20 * ROW_PX;

  constructor(info: PartInfo) {
    super(info);
    if (info.type !== PartType.ELEMENT) throw new Error('virtualRows() binds to an element');
  }

  render(_items: readonly unknown[], _row: Rows['row']): unknown {
    return noChange;
  }

  override update(part: ElementPart, [items, row]: [readonly unknown[], Rows['row']]): unknown {
    const box = part.element as HTMLElement;
    if (box !== this.box) {
      this.box = box;
      box.style.setProperty('--row-h', `${ROW_PX}px`);
      this.spacer = document.createElement('div');
      this.spacer.className = 'virtual-spacer';
      this.list = document.createElement('ul');
      box.replaceChildren(this.spacer, this.list);
      box.addEventListener('scroll', () => this.schedule(), { passive: true });
    }
    const changed = this.rows?.items !== items;
    this.rows = { items, row };
    if (changed) {
      this.drawn = '';
      this.spacer!.style.height = `${items.length * ROW_PX}px`;
    }
    // Reading the box's scroll place now would lay out the whole page in the middle of drawing it.
    this.draw(false);
    this.schedule();
    return noChange;
  }

  private schedule(): void {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw(true);
    });
  }

  private draw(measure: boolean): void {
    const { box, list, rows } = this;
    if (!box || !list || !rows) return;
    if (measure) {
      this.top = box.scrollTop;
      // A box not laid out yet (a group just opened) is taken to be a screenful.
      this.height = box.clientHeight || this.height;
    }
    const first = Math.max(0, Math.floor(this.top / ROW_PX) - MARGIN_ROWS);
    const end = Math.min(rows.items.length, Math.ceil((this.top + this.height) / ROW_PX) + MARGIN_ROWS);
    const key = `${first}:${end}`;
    if (key === this.drawn) return;
    this.drawn = key;
    list.style.transform = `translateY(${first * ROW_PX}px)`;
    const shown = [];
    for (let i = first; i < end; i++) shown.push(rows.row(rows.items[i] as never, i));
    render(shown, list);
  }
}

export const virtualRows = directive(VirtualRowsDirective);
