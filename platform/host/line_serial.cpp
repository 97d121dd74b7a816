// The line on a serial device (a path such as /dev/ttyUSB0): raw from
// scratch, its speed and frame from the FOSSIL call or the UART's divisor,
// DTR and RTS from the door, carrier from DCD.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/host/line_backend.h"

namespace {

void refreshModem(HostLine& line) {
    int bits = 0;
    if (ioctl(line.readFd, TIOCMGET, &bits) != 0) {
        // No modem lines (a pty, say): the line counts as always connected.
        line.deviceModem.cts = line.deviceModem.dsr = line.deviceModem.dcd = true;
        return;
    }
    line.deviceModem.cts = bits & TIOCM_CTS;
    line.deviceModem.dsr = bits & TIOCM_DSR;
    line.deviceModem.ri = bits & TIOCM_RI;
    line.deviceModem.dcd = bits & TIOCM_CD;
}

LineModemStatus modemLines(const HostLine& line) { return line.deviceModem; }

speed_t speedCode(long bps) {
    static const struct {
        long bps;
        speed_t code;
    } speeds[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
                  {150, B150},     {200, B200},     {300, B300},     {600, B600},
                  {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
                  {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                  {115200, B115200}};
    // The nearest standard speed.
    speed_t best = B9600;
    long bestGap = -1;
    for (const auto& s : speeds) {
        long gap = s.bps > bps ? s.bps - bps : bps - s.bps;
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = s.code;
        }
    }
    return best;
}

int openDevice(HostLine& line) {
    int fd = ::open(line.setting.target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        line.error = lineErrnoText(line.setting.target);
        return -1;
    }
    termios before{};
    if (!isatty(fd) || tcgetattr(fd, &before) != 0) {
        line.error = line.setting.target + ": not a serial device";
        ::close(fd);
        return -1;
    }
    // Raw from scratch: 8 data bits, no parity, one stop bit, no flow
    // control, no translation. No HUPCL: closing at the end keeps DTR up,
    // so the modem holds the call for the BBS.
    termios t{};
    t.c_cflag = CS8 | CREAD | (line.setting.clocal ? CLOCAL : 0);
    t.c_iflag = IGNBRK;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, cfgetospeed(&before));
    cfsetospeed(&t, cfgetospeed(&before));
    tcsetattr(fd, TCSANOW, &t);
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &bits);
    return fd;
}

bool openSerial(HostLine& line) {
    int fd = openDevice(line);
    if (fd < 0) return false;
    line.readFd = fd;
    refreshModem(line);
    return lineAttach(line, fd, fd, true);
}

void setSpeed(HostLine& line, long bps) {
    termios t{};
    if (tcgetattr(line.readFd, &t) != 0) return;
    cfsetispeed(&t, speedCode(bps));
    cfsetospeed(&t, speedCode(bps));
    tcsetattr(line.readFd, TCSANOW, &t);
}

void setFrame(HostLine& line, int dataBits, char parity, int stopBits) {
    termios t{};
    if (tcgetattr(line.readFd, &t) != 0) return;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= sizes[std::clamp(dataBits, 5, 8) - 5];
    if (parity == 'E' || parity == 'O') t.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0u);
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    tcsetattr(line.readFd, TCSANOW, &t);
}

void setModemControl(HostLine& line, bool dtr, bool rts) {
    int up = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int down = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (up) ioctl(line.readFd, TIOCMBIS, &up);
    if (down) ioctl(line.readFd, TIOCMBIC, &down);
}

}  // namespace

const LineOps lineSerialOps = {
    .open = openSerial,
    .rawTerminal = false,
    .refreshModem = refreshModem,
    .modemLines = modemLines,
    .setSpeed = setSpeed,
    .setFrame = setFrame,
    .setModemControl = setModemControl,
};
