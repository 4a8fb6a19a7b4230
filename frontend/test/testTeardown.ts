// What test helpers must stop after each test (a store's write-behind, say); the Vitest setup runs
// it after every test.
const teardowns: Array<() => void> = [];

export function onTeardown(stop: () => void): void {
  teardowns.push(stop);
}

export function runTeardowns(): void {
  for (const stop of teardowns.splice(0)) stop();
}
