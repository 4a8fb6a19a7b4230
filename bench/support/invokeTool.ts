// The core's commands for the front-end benchmarks: one tovrin-invoke process answering one line
// per command, in order, fed through a named pipe beside `root`.
import { execFileSync, spawn } from "node:child_process";
import { createWriteStream } from "node:fs";
import { dirname } from "node:path";
import { createInterface } from "node:readline";
import type { Invoke } from "../../frontend/src/host/noteStorage";

export function invokeTool(tool: string, root: string): { invoke: Invoke; close: () => void } {
  const fifo = `${dirname(root)}/commands.fifo`;
  execFileSync("mkfifo", [fifo]);
  const child = spawn(tool, ["--script", fifo], { stdio: ["ignore", "pipe", "inherit"] });
  const commands = createWriteStream(fifo);
  const waiting: ((line: string) => void)[] = [];
  createInterface({ input: child.stdout }).on("line", (line) => waiting.shift()?.(line));
  const invoke = ((command: string, body?: unknown) =>
    new Promise((resolve, reject) => {
      waiting.push((line) => {
        const answer = JSON.parse(line);
        if ("error" in answer) reject(answer.error);
        else resolve(answer.ok);
      });
      commands.write(`${command} ${JSON.stringify(body ?? {})}\n`);
    })) as Invoke;
  return { invoke, close: () => commands.end() };
}
