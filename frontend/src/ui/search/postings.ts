// For each word, the slots of the notes that hold it: one list per word, linked through two flat
// arrays so that a few hundred thousand words cost no objects of their own. A list is walked from
// the slot posted last.

const NONE = -1;

function grown(values: Int32Array, fill: number): Int32Array {
  const next = new Int32Array(values.length * 2).fill(fill);
  next.set(values);
  return next;
}

export class Postings {
  private heads = new Int32Array(1024).fill(NONE);
  private slots = new Int32Array(4096);
  private next = new Int32Array(4096);
  private count = 0;

  /** Posts `slot` under each of `words` not below 0; a slot posted twice in a row under a word is kept once. */
  post(words: Int32Array, slot: number): void {
    for (let i = 0; i < words.length; i++) {
      const word = words[i];
      if (word < 0) continue;
      while (word >= this.heads.length) this.heads = grown(this.heads, NONE);
      const head = this.heads[word];
      if (head !== NONE && this.slots[head] === slot) continue;
      if (this.count === this.slots.length) {
        this.slots = grown(this.slots, 0);
        this.next = grown(this.next, 0);
      }
      const at = this.count++;
      this.slots[at] = slot;
      this.next[at] = head;
      this.heads[word] = at;
    }
  }

  /**
   * Counts `word` for each slot posted under it that `counts` has at `k`: such a slot goes to k + 1.
   * Gives how many slots went up.
   */
  countInto(word: number, counts: Uint16Array, k: number): number {
    if (word >= this.heads.length) return 0;
    let raised = 0;
    for (let at = this.heads[word]; at !== NONE; at = this.next[at]) {
      const slot = this.slots[at];
      if (counts[slot] === k) {
        counts[slot] = k + 1;
        raised++;
      }
    }
    return raised;
  }
}
