// The session's dialogs as page dialogs: messages, questions, the Dorne
// password and the reconnect dialog. Texts come from the gateway and are
// only ever set as text.

const BUTTON_OK = 1, BUTTON_NO = 2, BUTTON_NOW = 3;

export class Dialogs {
  constructor(answer) {
    this.answer = answer;  // (id, button, text)
    this.open = new Map();
  }

  get active() { return this.open.size > 0; }

  show(m) {
    let d = this.open.get(m.id);
    if (d && m.kind === 'reconnect') return this.update(d, m);
    if (d) return;
    d = document.createElement('dialog');
    d.dataset.kind = m.kind;
    const title = document.createElement('h1');
    title.textContent = m.kind === 'password' ? 'Morvex' : m.caption || 'Morvex';
    d.append(title);
    const text = document.createElement('p');
    d.append(text);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const button = (label, code) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      b.addEventListener('click', () => this.finish(m.id, code, d));
      buttons.append(b);
      return b;
    };
    let focus;
    switch (m.kind) {
      case 'yesno':
        text.textContent = m.text;
        focus = button('Да', BUTTON_OK);
        button('Нет', BUTTON_NO);
        break;
      case 'password': {
        text.textContent = 'Введите пароль';
        const input = document.createElement('input');
        input.type = 'password';
        input.autocomplete = 'off';
        d.append(input);
        d.input = input;
        button('OK', BUTTON_OK);
        button('Отмена', BUTTON_NO);
        input.addEventListener('keydown', (e) => { if (e.key === 'Enter') this.finish(m.id, BUTTON_OK, d); });
        focus = input;
        break;
      }
      case 'printjob': {
        text.textContent = m.text ? `«${m.text}»` : '';
        const label = document.createElement('p');
        label.textContent = 'Принтер:';
        const select = document.createElement('select');
        for (const name of (m.printers || '').split('\n').filter(Boolean)) {
          const o = document.createElement('option');
          o.value = o.textContent = name;
          o.selected = name === m.printer;
          select.append(o);
        }
        label.append(' ', select);
        d.append(label);
        d.input = select;
        focus = button('Печать', 1);
        button('Просмотр', 2);
        button('Отмена', 0);
        break;
      }
      case 'reconnect':
        d.status = document.createElement('p');
        d.attempts = document.createElement('p');
        d.append(d.status, d.attempts);
        d.buttonsRow = buttons;
        button('Делать сейчас', BUTTON_NOW);
        button('Отмена', BUTTON_NO);
        d.keep = true;
        break;
      default:
        text.textContent = m.text;
        focus = button('OK', BUTTON_OK);
    }
    d.append(buttons);
    d.textNode = text;
    const cancel = m.kind === 'printjob' ? 0 : BUTTON_NO;
    d.addEventListener('cancel', (e) => { e.preventDefault(); this.finish(m.id, cancel, d); });
    document.body.append(d);
    this.open.set(m.id, d);
    if (m.kind === 'reconnect') this.update(d, m);
    d.showModal();
    if (focus) focus.focus();
  }

  update(d, m) {
    d.textNode.textContent = m.text;
    d.status.textContent = m.status;
    d.attempts.textContent = m.attempts;
    d.buttonsRow.style.visibility = m.buttons ? 'visible' : 'hidden';
  }

  finish(id, button, d) {
    this.answer(id, button, d.input ? d.input.value : '');
    if (!d.keep) this.close(id);
  }

  close(id) {
    const d = this.open.get(id);
    if (!d) return;
    this.open.delete(id);
    d.close();
    d.remove();
  }

  closeAll() { for (const id of [...this.open.keys()]) this.close(id); }
}
