// Failures as pages show them, and the failure of an answer that does not have its shape.

export function formatError(value: unknown): string {
  return value instanceof Error ? value.message : String(value);
}

// The server answered, but not with what the command promises: named here, at the edge,
// rather than surfacing as undefined inside a page.
export class UnexpectedAnswerError extends Error {
  readonly command: string;
  readonly problems: string[];

  constructor(command: string, problems: string[]) {
    super(`The server's answer to ${command} has an unexpected shape: ${problems.join('; ')}`);
    this.name = 'UnexpectedAnswerError';
    this.command = command;
    this.problems = problems;
  }
}
