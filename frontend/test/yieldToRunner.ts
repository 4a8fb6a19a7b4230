// A test's long synchronous work starves its worker: the runner's calls to it (its progress
// reports among them) wait unanswered and time out on a busy machine. A loop of such work lets the
// worker answer between its steps.
export const yieldToRunner = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));
