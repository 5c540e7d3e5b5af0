import { noChange } from 'lit-html';
import { Directive, directive, PartType, type ElementPart, type PartInfo } from 'lit-html/directive.js';

/**
 * Sets style properties through the element's style object, never as a style
 * attribute: the page's policy refuses inline style attributes, but not
 * properties set from its own script. Used as an element binding: <span ${styles({...})}>.
 */
class StylesDirective extends Directive {
  private names = new Set<string>();

  constructor(info: PartInfo) {
    super(info);
    if (info.type !== PartType.ELEMENT) throw new Error('styles() binds to an element');
  }

  render(_values: Record<string, string>): unknown {
    return noChange;
  }

  override update(part: ElementPart, [values]: [Record<string, string>]): unknown {
    const style = (part.element as HTMLElement).style;
    for (const name of this.names) if (!(name in values)) style.removeProperty(name);
    for (const [name, value] of Object.entries(values)) style.setProperty(name, value);
    this.names = new Set(Object.keys(values));
    return noChange;
  }
}

export const styles = directive(StylesDirective);
