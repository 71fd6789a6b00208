/**
 * The editable copy of one stored text field of the open record. While the person edits it, what
 * they typed stays whatever records arrive; otherwise it follows the stored value when that value
 * changes. A record whose value of this field did not change resets nothing.
 */
export class FieldDraft {
  private owner: string | null = null;
  private stored = '';
  private editing = false;
  text = '';

  /** Takes the field's value in the record as read now. */
  follow(owner: string | null, stored: string): void {
    if (this.owner !== owner) {
      this.owner = owner;
      this.editing = false;
      this.text = stored;
    } else if (this.stored !== stored && !this.editing) {
      this.text = stored;
    }
    this.stored = stored;
  }

  /** A keystroke: the field is being edited until `commit`. */
  edit(text: string): void {
    this.text = text;
    this.editing = true;
  }

  /** Shows `text` without editing, e.g. a value about to be written by someone else. */
  show(text: string): void {
    this.text = text;
    this.editing = false;
  }

  /** Ends editing; returns the text to write, or null when the stored value already holds it. */
  commit(): string | null {
    if (!this.editing) return null;
    this.editing = false;
    return this.text === this.stored ? null : this.text;
  }
}
