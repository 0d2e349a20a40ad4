// An error a command answers with: {code, message, data} in the reply's `error`.
export class CommandError extends Error {
  constructor(message, code = -32000, data) {
    super(message);
    this.code = code;
    this.data = data;
  }
}

// Who may run a command: anyone, a signed-in user, or an administrator.
export const ACCESS = Object.freeze({ OPEN: 'open', USER: 'user', ADMIN: 'admin' });
