// Server-sent events as the chat-completions services stream them: "data:" lines, events ended by
// a blank line, "[DONE]" at the end. Chunks of the network may split a line anywhere, a multi-byte
// character included, so the reader keeps what is left over until the next chunk.
interface SseReader {
  /** The data of every event completed by this chunk, in order. */
  push(chunk: Uint8Array): string[];
  /** The data of a last event the stream ended without a blank line after. */
  end(): string[];
  /** Characters held of an event not yet ended. */
  held(): number;
}

export function createSseReader(): SseReader {
  const decoder = new TextDecoder();
  let pending = "";
  let data: string[] = [];

  const takeLines = (text: string, final: boolean): string[] => {
    let buffer = pending + text;
    // A trailing "\r" may be the first half of "\r\n": it waits for the next chunk.
    const held = !final && buffer.endsWith("\r") ? "\r" : "";
    if (held) buffer = buffer.slice(0, -1);
    const lines = buffer.split(/\r\n|\r|\n/);
    pending = final ? "" : (lines.pop() ?? "") + held;
    const events: string[] = [];
    for (const line of lines) {
      if (line === "") {
        if (data.length) events.push(data.join("\n"));
        data = [];
      } else if (line.startsWith("data:")) {
        data.push(line.slice(line.startsWith("data: ") ? 6 : 5));
      }
      // Comments (":"), "event:", "id:" and "retry:" lines carry nothing the chat uses.
    }
    return events;
  };

  return {
    held: () => pending.length + data.reduce((sum, line) => sum + line.length, 0),
    push: (chunk) => takeLines(decoder.decode(chunk, { stream: true }), false),
    end: () => {
      const events = takeLines(decoder.decode(), true);
      if (data.length) events.push(data.join("\n"));
      data = [];
      return events;
    },
  };
}
