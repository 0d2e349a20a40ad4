// An error a command answers with: {code, message, data} in the reply's `error`.
export class CommandError extends Error {
  constructor(message, code = -32000, data) {
    super(message);
    this.code = code;
    this.data = data;
  }
}
